// The SDL window layer: key translation, the copy into surfaces of several pixel formats, and the
// window itself with SDL's dummy driver and without any display.
#include "gamekit/platform/platform.h"
#include "gamekit/platform/sdl_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

using Platform::KeyEvent;
using Platform::VirtualKey;
using Platform::WindowEvent;

using Platform::CAPSLOCK_ON;
using Platform::LEFT_ALT_PRESSED;
using Platform::LEFT_CTRL_PRESSED;
using Platform::NUMLOCK_ON;
using Platform::RIGHT_ALT_PRESSED;
using Platform::RIGHT_CTRL_PRESSED;
using Platform::SCROLLLOCK_ON;
using Platform::SHIFT_PRESSED;

constexpr std::uint32_t ENH = Platform::ENHANCED_KEY;

struct KeyCase {
    const char* what;
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    Uint16 mod;
    std::uint16_t scanCode;
    VirtualKey virtualKey;
    unsigned char character;
    std::uint32_t state;
};

const KeyCase KEY_CASES[] = {
    {"up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, 0x48, VirtualKey::Up, 0, ENH},
    {"left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, 75, VirtualKey::Left, 0, ENH},
    {"right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, 77, VirtualKey::Right, 0, ENH},
    {"down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, 80, VirtualKey::Down, 0, ENH},
    {"home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, 71, VirtualKey::Home, 0, ENH},
    {"end", SDL_SCANCODE_END, SDLK_END, KMOD_NONE, 79, VirtualKey::End, 0, ENH},
    {"page up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, 73, VirtualKey::PageUp, 0, ENH},
    {"page down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, 81, VirtualKey::PageDown, 0, ENH},
    {"insert", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, 82, VirtualKey::Insert, 0, ENH},
    {"delete", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, 83, VirtualKey::Delete, 0, ENH},
    {"shift+left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LSHIFT, 75, VirtualKey::Left, 0, ENH | SHIFT_PRESSED},
    {"ctrl+left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, 75, VirtualKey::Left, 0, ENH | LEFT_CTRL_PRESSED},
    {"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 28, VirtualKey::Enter, 13, 0},
    {"keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, 28, VirtualKey::Enter, 13, ENH},
    {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, 1, VirtualKey::Escape, 27, 0},
    {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, 14, VirtualKey::Backspace, 8, 0},
    {"tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, 15, VirtualKey::Tab, 9, 0},
    {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, 57, VirtualKey::Space, ' ', 0},
    {"a", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 30, VirtualKey::Other, 'a', 0},
    {"shift+a", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, 30, VirtualKey::Other, 'A', SHIFT_PRESSED},
    {"caps a", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, 30, VirtualKey::Other, 'A', CAPSLOCK_ON},
    {"caps shift+a", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS | KMOD_RSHIFT, 30, VirtualKey::Other, 'a',
     CAPSLOCK_ON | SHIFT_PRESSED},
    {"caps 1", SDL_SCANCODE_1, SDLK_1, KMOD_CAPS, 2, VirtualKey::Other, '1', CAPSLOCK_ON},
    {"ctrl+a", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, 30, VirtualKey::Other, 1, LEFT_CTRL_PRESSED},
    {"right ctrl+z", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, 44, VirtualKey::Other, 26, RIGHT_CTRL_PRESSED},
    {"alt+x", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, 45, VirtualKey::Other, 'x', LEFT_ALT_PRESSED},
    {"shift+1", SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, 2, VirtualKey::Other, '!', SHIFT_PRESSED},
    {"0", SDL_SCANCODE_0, SDLK_0, KMOD_NONE, 11, VirtualKey::Other, '0', 0},
    {"shift+slash", SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_LSHIFT, 53, VirtualKey::Other, '?', SHIFT_PRESSED},
    {"shift+quote", SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, KMOD_LSHIFT, 40, VirtualKey::Other, '"',
     SHIFT_PRESSED},
    // The letter follows the layout, the scan code the key's place.
    {"azerty a", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, 16, VirtualKey::Other, 'a', 0},
    {"latin-1 keycode", SDL_SCANCODE_SEMICOLON, 0xF6, KMOD_NONE, 39, VirtualKey::Other, 0xF6, 0},
    {"shift+latin-1 letter", SDL_SCANCODE_SEMICOLON, 0xF6, KMOD_LSHIFT, 39, VirtualKey::Other, 0xD6,
     SHIFT_PRESSED},
    {"caps latin-1 letter", SDL_SCANCODE_LEFTBRACKET, 0xE9, KMOD_CAPS, 26, VirtualKey::Other, 0xC9,
     CAPSLOCK_ON},
    {"shift+sharp s", SDL_SCANCODE_MINUS, 0xDF, KMOD_LSHIFT, 12, VirtualKey::Other, 0xDF, SHIFT_PRESSED},
    {"ctrl+latin-1 keycode", SDL_SCANCODE_SEMICOLON, 0xF6, KMOD_LCTRL, 39, VirtualKey::Other, 0,
     LEFT_CTRL_PRESSED},
    {"keycode beyond latin-1", SDL_SCANCODE_SEMICOLON, 0x20AC, KMOD_NONE, 39, VirtualKey::Other, ';', 0},
    {"caps lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS, 58, VirtualKey::CapsLock, 0, CAPSLOCK_ON},
    {"left shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, 42, VirtualKey::Shift, 0, SHIFT_PRESSED},
    {"right shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, 54, VirtualKey::Shift, 0, SHIFT_PRESSED},
    {"left ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, 29, VirtualKey::Control, 0, LEFT_CTRL_PRESSED},
    {"right ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, 29, VirtualKey::Control, 0,
     ENH | RIGHT_CTRL_PRESSED},
    {"left alt", SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, 56, VirtualKey::Alt, 0, LEFT_ALT_PRESSED},
    {"right alt", SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT, 56, VirtualKey::Alt, 0, ENH | RIGHT_ALT_PRESSED},
    {"f1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, 59, VirtualKey::F1, 0, 0},
    {"f10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, 68, VirtualKey::F10, 0, 0},
    {"f11", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, 87, VirtualKey::F11, 0, 0},
    {"f12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, 88, VirtualKey::F12, 0, 0},
    {"keypad 8", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, 72, VirtualKey::Up, 0, 0},
    {"num keypad 8", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, 72, VirtualKey::Other, '8', NUMLOCK_ON},
    {"num shift keypad 8", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT, 72, VirtualKey::Up, 0,
     NUMLOCK_ON | SHIFT_PRESSED},
    {"keypad 5", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE, 76, VirtualKey::Keypad5, 0, 0},
    {"keypad 0", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NONE, 82, VirtualKey::Insert, 0, 0},
    {"num keypad point", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, 83, VirtualKey::Other, '.',
     NUMLOCK_ON},
    {"keypad minus", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_NONE, 74, VirtualKey::Other, '-', 0},
    {"keypad divide", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NONE, 53, VirtualKey::Other, '/', ENH},
    {"scroll lock on", SDL_SCANCODE_B, SDLK_b, KMOD_SCROLL, 48, VirtualKey::Other, 'b', SCROLLLOCK_ON},
};

TEST(SdlKeys, PcScanCodesCharactersAndState)
{
    for (const KeyCase& c : KEY_CASES) {
        for (const bool down : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (down ? " down" : " up"));
            const KeyEvent e = Platform::TranslateSdlKey(c.scancode, c.keycode, c.mod, down);
            EXPECT_EQ(e.keyDown, down);
            EXPECT_EQ(e.repeatCount, 1);
            EXPECT_EQ(e.scanCode, c.scanCode);
            EXPECT_EQ(e.virtualKey, c.virtualKey);
            EXPECT_EQ(e.character, c.character);
            EXPECT_EQ(e.controlKeyState, c.state);
        }
    }
}

TEST(SdlKeys, KeysOffThePcKeyboard)
{
    // Without a character there is nothing the console could do with it.
    EXPECT_EQ(Platform::TranslateSdlKey(SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP, KMOD_NONE, true).virtualKey,
              VirtualKey::None);
    // A layout's extra key that types ASCII still types it.
    const KeyEvent e = Platform::TranslateSdlKey(SDL_SCANCODE_INTERNATIONAL1, SDLK_a, KMOD_LSHIFT, true);
    EXPECT_EQ(e.virtualKey, VirtualKey::Other);
    EXPECT_EQ(e.character, 'A');
}

// ---------------------------------------------------------------------------------------------------

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Uint32 ReadRaw(const SDL_Surface& s, int x, int y)
{
    const auto* p = static_cast<const unsigned char*>(s.pixels) + y * s.pitch + x * s.format->BytesPerPixel;
    switch (s.format->BytesPerPixel) {
    case 1:
        return *p;
    case 2: {
        Uint16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 3:
        return SDL_BYTEORDER == SDL_LIL_ENDIAN ? Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16
                                               : Uint32(p[2]) | Uint32(p[1]) << 8 | Uint32(p[0]) << 16;
    default: {
        Uint32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// The colour the surface shows at (x, y), as 0x00RRGGBB, with its alpha.
std::pair<std::uint32_t, Uint8> ShownAt(const SDL_Surface& s, int x, int y)
{
    Uint8 r, g, b, a;
    SDL_GetRGBA(ReadRaw(s, x, y), s.format, &r, &g, &b, &a);
    return {std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b, a};
}

// What a colour becomes in the format (lossy formats drop low bits).
std::uint32_t InFormat(const SDL_Surface& s, std::uint32_t colour)
{
    Uint8 r, g, b;
    SDL_GetRGB(SDL_MapRGB(s.format, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF), s.format, &r,
               &g, &b);
    return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}

TEST(SdlSurface, CopiesScaledClippedInEveryFormat)
{
    Platform::Picture picture(21, 4); // Rows padded to 32: the stride must be used.
    std::fill(picture.pixels.begin(), picture.pixels.end(), 0x00FFFFFFu);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 21; ++x) // Past x = 5 the values reach into the top byte, not a colour.
            picture.Row(y)[x] =
                0x00102030u * static_cast<std::uint32_t>(y + 1) + static_cast<std::uint32_t>(x) * 0x00300807u;

    const struct {
        const char* what;
        int surfaceW, surfaceH, scale;
        Platform::Rect rect;
        SDL_Rect expected; // Surface area written.
    } cases[] = {
        {"inside, scale 2", 10, 8, 2, {1, 1, 4, 3}, {2, 2, 6, 4}},
        {"scale 1", 5, 4, 1, {0, 2, 5, 4}, {0, 2, 5, 2}},
        {"scale 1, rows longer than a block", 21, 4, 1, {2, 0, 21, 3}, {2, 0, 19, 3}},
        {"past the picture", 10, 8, 2, {-3, -3, 100, 100}, {0, 0, 10, 8}},
        {"surface smaller than the picture", 7, 5, 2, {0, 0, 5, 4}, {0, 0, 6, 4}},
        {"nothing left", 10, 8, 2, {5, 0, 9, 4}, {0, 0, 0, 0}},
        {"zero scale taken as 1", 5, 4, 0, {0, 0, 2, 2}, {0, 0, 2, 2}},
    };
    const Uint32 formats[] = {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888,
                              SDL_PIXELFORMAT_BGR24, SDL_PIXELFORMAT_RGB565};
    for (const Uint32 format : formats) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << SDL_GetPixelFormatName(format) << ", " << c.what);
            SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, c.surfaceW, c.surfaceH, 32, format));
            ASSERT_TRUE(s) << SDL_GetError();
            const Uint32 marker = SDL_MapRGB(s->format, 0xFF, 0x00, 0xFF);
            SDL_FillRect(s.get(), nullptr, marker);
            const std::uint32_t markerShown = ShownAt(*s, 0, 0).first;

            const SDL_Rect done = Platform::CopyToSurface(picture, c.rect, c.scale, *s);
            EXPECT_EQ(done.w > 0 ? done.x : 0, c.expected.x);
            EXPECT_EQ(done.w > 0 ? done.y : 0, c.expected.y);
            EXPECT_EQ(done.w, c.expected.w);
            EXPECT_EQ(done.h, c.expected.h);
            const int scale = std::max(c.scale, 1);
            for (int y = 0; y < c.surfaceH; ++y) {
                for (int x = 0; x < c.surfaceW; ++x) {
                    const bool inside = x >= c.expected.x && x < c.expected.x + c.expected.w &&
                                        y >= c.expected.y && y < c.expected.y + c.expected.h;
                    const auto [shown, alpha] = ShownAt(*s, x, y);
                    const std::uint32_t want =
                        inside ? InFormat(*s, picture.At(x / scale, y / scale)) : markerShown;
                    ASSERT_EQ(shown, want) << "at " << x << "," << y;
                    if (inside) {
                        ASSERT_EQ(alpha, 0xFF) << "at " << x << "," << y;
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------

// Saves and restores the variables that pick SDL's video driver.
class VideoEnvironment : public testing::Test {
protected:
    static constexpr const char* NAMES[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

    void SetUp() override
    {
        for (std::size_t i = 0; i < std::size(NAMES); ++i)
            if (const char* v = std::getenv(NAMES[i]))
                saved[i] = v;
    }
    void TearDown() override
    {
        Platform::VideoStop();
        for (std::size_t i = 0; i < std::size(NAMES); ++i)
            Set(NAMES[i], saved[i] ? saved[i]->c_str() : nullptr);
    }
    static void Set(const char* name, const char* value)
    {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    std::optional<std::string> saved[std::size(NAMES)];
};

using VideoStart = VideoEnvironment;
using HeadlessWindow = VideoEnvironment;
using MessageBoxes = VideoEnvironment;

TEST_F(VideoStart, FailsPromptlyWithoutAnyDisplay)
{
    // No display at all, and one named that no server answers (SDL then falls back to a headless
    // driver by itself, which must not count as a window).
    for (const char* display : {static_cast<const char*>(nullptr), ":64999"}) {
        SCOPED_TRACE(display ? display : "no DISPLAY");
        Set("DISPLAY", display);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        const bool started = Platform::VideoStart(error);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(started) << "driver "
                              << (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?");
        EXPECT_NE(error.find("no display"), std::string::npos) << error;
        // A hang guard, not a speed goal: waiting for a display that never comes is the fault.
        EXPECT_LT(took, std::chrono::seconds(3));
        std::string openError;
        EXPECT_FALSE(Platform::OpenWindow(0, 0, 8, 8, 1, false, openError));
        Platform::VideoStop();
    }
}

SDL_Window* TheWindow()
{
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id))
            return w;
    return nullptr;
}

std::optional<WindowEvent> NextEvent(std::int32_t timeoutMs = 200)
{
    WindowEvent e;
    if (!Platform::WaitEvent(e, timeoutMs))
        return std::nullopt;
    return e;
}

void PushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode keycode, Uint8 repeat = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = keycode;
    e.key.windowID = SDL_GetWindowID(TheWindow());
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void OpenPresentTranslateClose()
{
    std::string error;
    ASSERT_TRUE(Platform::VideoStart(error)) << error;
    ASSERT_TRUE(Platform::OpenWindow(30, 40, 6, 4, 2, false, error)) << error;
    SDL_Window* window = TheWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Graph");
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 8);

    // Events of the window's creation first, whatever they are.
    while (NextEvent(0)) {
    }

    Platform::Picture picture(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            picture.Row(y)[x] = 0x00010203u * static_cast<std::uint32_t>(x + 6 * y + 1);
    const Platform::Rect rects[] = {{0, 0, 2, 1}, {4, 2, 6, 4}};
    Platform::Present(picture, rects);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            const int px = x / 2, py = y / 2;
            const bool presented = (px < 2 && py < 1) || (px >= 4 && py >= 2);
            if (presented) {
                ASSERT_EQ(ShownAt(*surface, x, y).first, picture.At(px, py)) << "at " << x << "," << y;
            }
        }

    PushKey(SDL_KEYDOWN, SDL_SCANCODE_UP, SDLK_UP);
    PushKey(SDL_KEYUP, SDL_SCANCODE_UP, SDLK_UP);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_F12, SDLK_F12);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_F12, SDLK_F12, 1); // Held: no second snapshot.
    PushKey(SDL_KEYUP, SDL_SCANCODE_F12, SDLK_F12);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(window);
    ASSERT_EQ(SDL_PushEvent(&close), 1);

    auto e = NextEvent();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, WindowEvent::Kind::Key);
    EXPECT_TRUE(e->key.keyDown);
    EXPECT_EQ(e->key.scanCode, 72);
    e = NextEvent();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, WindowEvent::Kind::Key);
    EXPECT_FALSE(e->key.keyDown);
    e = NextEvent();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, WindowEvent::Kind::SnapshotKey);
    e = NextEvent();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, WindowEvent::Kind::CloseAsked);

    // A wake ends a long wait at once, with no event.
    Platform::WakeEventWait();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(NextEvent(20000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    Platform::CloseWindow();
    EXPECT_EQ(TheWindow(), nullptr);
    Platform::Present(picture, rects); // No window: nothing to do.
    Platform::VideoStop();
    Platform::WakeEventWait(); // After the stop: must not touch SDL.
}

TEST_F(HeadlessWindow, OpensPresentsTranslatesAndCloses)
{
    for (const char* driver : {"dummy", "offscreen"}) {
        SCOPED_TRACE(driver);
        setenv("SDL_VIDEODRIVER", driver, 1);
        OpenPresentTranslateClose();
    }
}

TEST_F(HeadlessWindow, TopmostOnlyWhenAsked)
{
    for (const char* driver : {"dummy", "offscreen"}) {
        SCOPED_TRACE(driver);
        setenv("SDL_VIDEODRIVER", driver, 1);
        std::string error;
        ASSERT_TRUE(Platform::VideoStart(error)) << error;
        for (const bool topmost : {true, false, true}) {
            ASSERT_TRUE(Platform::OpenWindow(0, 0, 8, 8, 1, topmost, error)) << error;
            ASSERT_NE(TheWindow(), nullptr);
            EXPECT_EQ((SDL_GetWindowFlags(TheWindow()) & SDL_WINDOW_ALWAYS_ON_TOP) != 0, topmost);
            Platform::CloseWindow();
        }
        Platform::VideoStop();
    }
}

TEST_F(MessageBoxes, OnlyWithARealDisplay)
{
    const struct {
        const char* driver;
        const char* display;
        const char* wayland;
        bool expected;
    } cases[] = {
        {nullptr, ":0", nullptr, true},
        {nullptr, nullptr, "wayland-0", true},
        {"x11", ":1", nullptr, true},
        {nullptr, nullptr, nullptr, false},
        {nullptr, "", "", false},
        {"dummy", ":0", nullptr, false},
        {"offscreen", ":0", "wayland-0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.driver ? c.driver : "-") << " " << (c.display ? c.display : "-")
                                        << " " << (c.wayland ? c.wayland : "-"));
        Set("SDL_VIDEODRIVER", c.driver);
        Set("DISPLAY", c.display);
        Set("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(Platform::CanShowMessageBox(), c.expected);
    }
}

} // namespace
