// The graph module with the real SDL window: opening without a display, and under an X server the
// window's contents as the X server holds them, before and after the window was covered.
#include "gamekit/graph.h"

#include "gamekit/internal/graph_testing.h"

#include <gtest/gtest.h>
// Last: the X11 headers define macros (None, Bool, Status) that clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

TEST(NoDisplay, InitReturnsFalse)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Graph::Init(0, 0, 320, 200));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Win class was not registered\n"), std::string::npos) << err;
    // The game may still draw; nothing waits for a window that never came.
    Graph::Rectangle(0, 0, 10, 10, 13, true);
    Graph::Line(0, 0, 10, 10, 13);
}

Window FindWindowTitled(Display* display, Window root, const char* title)
{
    char* name = nullptr;
    if (XFetchName(display, root, &name) != 0 && name != nullptr) {
        const bool match = std::string(name) == title;
        XFree(name);
        if (match)
            return root;
    }
    Window parent = 0, rootReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = FindWindowTitled(display, children[i], title);
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

// Compares what the X server shows in the window with the picture; returns the first difference.
std::string Difference(Display* display, Window window, const Platform::Picture& picture)
{
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(picture.width),
                              static_cast<unsigned>(picture.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return "no image";
    std::string difference;
    for (std::int32_t y = 0; y < picture.height && difference.empty(); ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const auto channel = [&](unsigned long mask) {
                unsigned long value = pixel & mask;
                while (mask != 0 && (mask & 1) == 0) {
                    mask >>= 1;
                    value >>= 1;
                }
                return static_cast<std::uint32_t>(value);
            };
            const std::uint32_t shown = (channel(image->red_mask) << 16) | (channel(image->green_mask) << 8) |
                                        channel(image->blue_mask);
            if (shown != picture.At(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d the window shows %06x, the picture %06x", x, y,
                              shown, picture.At(x, y));
                difference = text;
                break;
            }
        }
    }
    XDestroyImage(image);
    return difference;
}

// Whether the window asks to be kept in the given state (as set before it was mapped: Xvfb runs no
// window manager that would take the request over).
bool HasWindowState(Display* display, Window window, const char* state)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, "_NET_WM_STATE", False);
    if (XGetWindowProperty(display, window, property, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) != Success ||
        data == nullptr)
        return false;
    const Atom wanted = XInternAtom(display, state, False);
    bool found = false;
    if (type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            found = atoms[i] == wanted;
    }
    XFree(data);
    return found;
}

std::string WaitUntilShown(Display* display, Window window, const Platform::Picture& picture)
{
    std::string difference;
    for (int i = 0; i < 100; ++i) {
        XSync(display, False);
        difference = Difference(display, window, picture);
        if (difference.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return difference;
}

TEST(RealWindow, ShowsThePictureAlsoAfterBeingCovered)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    unsetenv("SDL_VIDEODRIVER");
    setenv("GAMEKIT_SCALE", "1", 1); // One window pixel a picture pixel; the screen holds twice as much.
    ASSERT_TRUE(Graph::Init(40, 30, 240, 160));
    for (std::int32_t i = 0; i < 20; ++i) {
        Graph::Rectangle(i * 12, 0, i * 12 + 10, 40, static_cast<std::uint32_t>(i), true);
        Graph::Line(0, 50 + i * 2, 239, 159 - i, static_cast<std::uint32_t>(19 - i));
    }
    Graph::Disc(120, 100, 40, 13);
    Graph::RawOutText(4, 140, 15, "Score 123");
    const Platform::Picture picture = Kit::GraphTesting::CopyPicture();

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window window = 0;
    for (int i = 0; i < 100 && window == 0; ++i) {
        window = FindWindowTitled(display, DefaultRootWindow(display), "Graph");
        if (window == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(window, 0u) << "no window titled Graph";
    EXPECT_TRUE(HasWindowState(display, window, "_NET_WM_STATE_ABOVE")) << "the window is not kept on top";
    EXPECT_EQ(WaitUntilShown(display, window, picture), "");

    // Cover the window with another one painted white, then take it away again.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, 240, 160, 0,
                                             WhitePixel(display, 0), WhitePixel(display, 0));
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, cover, CWOverrideRedirect, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    XDestroyWindow(display, cover);
    XSync(display, False);
    EXPECT_EQ(WaitUntilShown(display, window, picture), "");
    XCloseDisplay(display);
    Graph::Exit();
}

// A process of its own, since GAMEKIT_SCALE is read once: a screen of 1024 x 768 without a window
// manager, so that all of it is room for the window.
TEST(RealWindowZoom, AScaleThatDoesNotFitIsLoweredToTheLargestThatFits)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(DisplayWidth(display, 0), 1024);
    ASSERT_EQ(DisplayHeight(display, 0), 768);
    unsetenv("SDL_VIDEODRIVER");
    setenv("GAMEKIT_SCALE", "4", 1);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Graph::Init(0, 0, 400, 300));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Graph: GAMEKIT_SCALE 4 makes a window of 1600 x 1200, more than the screen has room for "
              "(1024 x 768); using 2\n");
    Window window = 0;
    for (int i = 0; i < 100 && window == 0; ++i) {
        window = FindWindowTitled(display, DefaultRootWindow(display), "Graph");
        if (window == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(window, 0u) << "no window titled Graph";
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(display, window, &attributes), 0);
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);
    XCloseDisplay(display);
    Graph::Exit();
}

} // namespace
