// The headless window for unit tests: no display, events come from the test, and what is presented
// lands in a picture the test can compare with the kit's own.
#include "gamekit/platform/eventqueue.h"
#include "gamekit/platform/null_control.h"
#include "gamekit/platform/platform.h"
#include "gamekit/platform/startorder.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace Platform {
namespace {

struct State {
    WindowEventQueue events; // Guarded by its own lock.
    std::mutex lock;         // Guards every field below.
    bool videoStarted = false;
    std::optional<std::string> failVideoStart;
    std::optional<std::string> failOpen;
    std::chrono::milliseconds openDelay{0};
    std::uint64_t openCount = 0;
    NullPlatform::WindowInfo window;
    std::int32_t roomWidth = 0; // 0: no screen to ask, as headless.
    std::int32_t roomHeight = 0;
    Picture contents;        // Empty while no window is open.
    Picture contentsAtClose; // What the last window to close showed then.
    std::uint64_t presentCount = 0;
    std::vector<Rect> lastRects;
    bool messageBoxAvailable = false;
    NullPlatform::MessageBoxRecord messageBox;
};
State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

} // namespace

bool VideoStart(std::string& error)
{
    std::lock_guard hold(g.lock);
    if (g.failVideoStart) {
        error = *g.failVideoStart;
        g.failVideoStart.reset();
        return false;
    }
    g.videoStarted = true;
    return true;
}

void VideoStop()
{
    std::lock_guard hold(g.lock);
    g.window = {};
    g.contents = {};
    g.videoStarted = false;
}

bool OpenWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t scale,
                bool topmost, std::string& error)
{
    std::unique_lock hold(g.lock);
    if (const auto delay = std::exchange(g.openDelay, {}); delay.count() > 0) {
        hold.unlock(); // Others may wake the server or look at the window meanwhile.
        std::this_thread::sleep_for(delay);
        hold.lock();
    }
    if (g.failOpen) {
        error = *g.failOpen;
        g.failOpen.reset();
        return false;
    }
    // Fail where the real window would, so tests catch a kit that skips a step.
    if (!g.videoStarted) {
        error = "video is not started";
        return false;
    }
    if (width <= 0 || height <= 0 || scale < 1) {
        error = "bad window size";
        return false;
    }
    g.window = {true, x, y, width, height, scale, topmost};
    g.contents = Picture(width, height);
    ++g.openCount;
    return true;
}

void CloseWindow()
{
    std::lock_guard hold(g.lock);
    g.window = {};
    if (!g.contents.pixels.empty())
        g.contentsAtClose = std::move(g.contents);
    g.contents = {};
}

bool WindowRoom(std::int32_t, std::int32_t, std::int32_t& width, std::int32_t& height)
{
    std::lock_guard hold(g.lock);
    if (!g.videoStarted || g.roomWidth <= 0 || g.roomHeight <= 0)
        return false;
    width = g.roomWidth;
    height = g.roomHeight;
    return true;
}

bool WaitEvent(WindowEvent& event, std::int32_t timeoutMs)
{
    return g.events.Wait(event, timeoutMs);
}

void WakeEventWait()
{
    g.events.Wake();
}

void Present(const Picture& picture, std::span<const Rect> rects)
{
    std::lock_guard hold(g.lock);
    if (!g.window.open)
        return;
    ++g.presentCount;
    g.lastRects.clear();
    const Rect shown = Intersect(picture.Bounds(), g.contents.Bounds());
    for (const Rect& rect : rects) {
        const Rect r = Intersect(rect, shown);
        if (r.Empty())
            continue;
        g.lastRects.push_back(r);
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            std::copy(picture.Row(y) + r.left, picture.Row(y) + r.right, g.contents.Row(y) + r.left);
    }
}

bool CanShowMessageBox()
{
    std::lock_guard hold(g.lock);
    return g.messageBoxAvailable;
}

void ShowMessageBox(const char* caption, const char* text)
{
    std::lock_guard hold(g.lock);
    g.messageBox.caption = caption != nullptr ? caption : "";
    g.messageBox.text = text != nullptr ? text : "";
    ++g.messageBox.count;
}

} // namespace Platform

namespace NullPlatform {

using Platform::g;

void Reset()
{
    std::lock_guard hold(g.lock);
    g.failVideoStart.reset();
    g.failOpen.reset();
    g.openDelay = {};
    g.openCount = 0;
    g.presentCount = 0;
    g.lastRects.clear();
    g.contentsAtClose = {};
    g.events.Clear();
    g.messageBoxAvailable = false;
    g.messageBox = {};
    g.roomWidth = 0;
    g.roomHeight = 0;
}

void FailVideoStart(std::string reason)
{
    std::lock_guard hold(g.lock);
    g.failVideoStart = std::move(reason);
}

void FailNextOpen(std::string reason)
{
    std::lock_guard hold(g.lock);
    g.failOpen = std::move(reason);
}

void DelayNextOpen(std::chrono::milliseconds delay)
{
    std::lock_guard hold(g.lock);
    g.openDelay = delay;
}

void SetWindowRoom(std::int32_t width, std::int32_t height)
{
    std::lock_guard hold(g.lock);
    g.roomWidth = width;
    g.roomHeight = height;
}

void InjectEvent(const Platform::WindowEvent& event)
{
    g.events.Push(event);
}

std::size_t PendingEvents()
{
    return g.events.Size();
}

WindowInfo Window()
{
    std::lock_guard hold(g.lock);
    return g.window;
}

bool WindowIsOpen()
{
    std::lock_guard hold(g.lock);
    return g.window.open;
}

std::uint64_t OpenCount()
{
    std::lock_guard hold(g.lock);
    return g.openCount;
}

bool VideoStarted()
{
    std::lock_guard hold(g.lock);
    return g.videoStarted;
}

Platform::Picture WindowContents()
{
    std::lock_guard hold(g.lock);
    return g.contents;
}

Platform::Picture ContentsAtClose()
{
    std::lock_guard hold(g.lock);
    return g.contentsAtClose;
}

std::uint64_t PresentCount()
{
    std::lock_guard hold(g.lock);
    return g.presentCount;
}

std::vector<Platform::Rect> LastPresentRects()
{
    std::lock_guard hold(g.lock);
    return g.lastRects;
}

void SetMessageBoxAvailable(bool available)
{
    std::lock_guard hold(g.lock);
    g.messageBoxAvailable = available;
}

MessageBoxRecord LastMessageBox()
{
    std::lock_guard hold(g.lock);
    return g.messageBox;
}

} // namespace NullPlatform
