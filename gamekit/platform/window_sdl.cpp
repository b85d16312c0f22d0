// The window part of the platform layer over SDL2: one window whose surface shows the picture, its
// events, and key presses turned into console key events.
//
// Sections: Key translation, Picture to surface, Window
#include "gamekit/platform/platform.h"
#include "gamekit/platform/sdl_init.h"
#include "gamekit/platform/sdl_window.h"
#include "gamekit/platform/startorder.h"
#include "gamekit/platform/x11_connection.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform {
namespace {

// ---------------------------------------------------------------------------------------------------
// Section: Key translation

enum class CharKind : std::uint8_t {
    None,      // No character (arrows, modifiers, function keys).
    Printable, // Character from the keycode (the layout's letter), shifted the US way.
    Fixed,     // Always the same character (Enter 13, keypad operators).
    Keypad,    // A digit or point with num lock on, otherwise the navigation key beneath it.
};

struct KeyInfo {
    SDL_Scancode scancode;
    std::uint16_t pcCode;
    bool enhanced;
    VirtualKey virtualKey;
    CharKind charKind;
    char usChar; // Printable: the unshifted US character; Fixed and Keypad: the character.
};

constexpr KeyInfo Plain(SDL_Scancode sc, std::uint16_t pc, char usChar)
{
    return {sc, pc, false, VirtualKey::Other, CharKind::Printable, usChar};
}
constexpr KeyInfo Named(SDL_Scancode sc, std::uint16_t pc, bool enhanced, VirtualKey vk)
{
    return {sc, pc, enhanced, vk, CharKind::None, 0};
}
constexpr KeyInfo Fixed(SDL_Scancode sc, std::uint16_t pc, bool enhanced, VirtualKey vk, char c)
{
    return {sc, pc, enhanced, vk, CharKind::Fixed, c};
}
constexpr KeyInfo Pad(SDL_Scancode sc, std::uint16_t pc, VirtualKey vk, char c)
{
    return {sc, pc, false, vk, CharKind::Keypad, c};
}

// PC keyboard set-1 make codes; the grey navigation block, right ctrl and alt, keypad Enter and
// keypad divide carry the enhanced flag as they do on that keyboard.
constexpr std::array KEYS = {
    Plain(SDL_SCANCODE_A, 30, 'a'),
    Plain(SDL_SCANCODE_B, 48, 'b'),
    Plain(SDL_SCANCODE_C, 46, 'c'),
    Plain(SDL_SCANCODE_D, 32, 'd'),
    Plain(SDL_SCANCODE_E, 18, 'e'),
    Plain(SDL_SCANCODE_F, 33, 'f'),
    Plain(SDL_SCANCODE_G, 34, 'g'),
    Plain(SDL_SCANCODE_H, 35, 'h'),
    Plain(SDL_SCANCODE_I, 23, 'i'),
    Plain(SDL_SCANCODE_J, 36, 'j'),
    Plain(SDL_SCANCODE_K, 37, 'k'),
    Plain(SDL_SCANCODE_L, 38, 'l'),
    Plain(SDL_SCANCODE_M, 50, 'm'),
    Plain(SDL_SCANCODE_N, 49, 'n'),
    Plain(SDL_SCANCODE_O, 24, 'o'),
    Plain(SDL_SCANCODE_P, 25, 'p'),
    Plain(SDL_SCANCODE_Q, 16, 'q'),
    Plain(SDL_SCANCODE_R, 19, 'r'),
    Plain(SDL_SCANCODE_S, 31, 's'),
    Plain(SDL_SCANCODE_T, 20, 't'),
    Plain(SDL_SCANCODE_U, 22, 'u'),
    Plain(SDL_SCANCODE_V, 47, 'v'),
    Plain(SDL_SCANCODE_W, 17, 'w'),
    Plain(SDL_SCANCODE_X, 45, 'x'),
    Plain(SDL_SCANCODE_Y, 21, 'y'),
    Plain(SDL_SCANCODE_Z, 44, 'z'),
    Plain(SDL_SCANCODE_1, 2, '1'),
    Plain(SDL_SCANCODE_2, 3, '2'),
    Plain(SDL_SCANCODE_3, 4, '3'),
    Plain(SDL_SCANCODE_4, 5, '4'),
    Plain(SDL_SCANCODE_5, 6, '5'),
    Plain(SDL_SCANCODE_6, 7, '6'),
    Plain(SDL_SCANCODE_7, 8, '7'),
    Plain(SDL_SCANCODE_8, 9, '8'),
    Plain(SDL_SCANCODE_9, 10, '9'),
    Plain(SDL_SCANCODE_0, 11, '0'),
    Plain(SDL_SCANCODE_MINUS, 12, '-'),
    Plain(SDL_SCANCODE_EQUALS, 13, '='),
    Plain(SDL_SCANCODE_LEFTBRACKET, 26, '['),
    Plain(SDL_SCANCODE_RIGHTBRACKET, 27, ']'),
    Plain(SDL_SCANCODE_SEMICOLON, 39, ';'),
    Plain(SDL_SCANCODE_APOSTROPHE, 40, '\''),
    Plain(SDL_SCANCODE_GRAVE, 41, '`'),
    Plain(SDL_SCANCODE_BACKSLASH, 43, '\\'),
    Plain(SDL_SCANCODE_NONUSHASH, 43, '\\'),
    Plain(SDL_SCANCODE_COMMA, 51, ','),
    Plain(SDL_SCANCODE_PERIOD, 52, '.'),
    Plain(SDL_SCANCODE_SLASH, 53, '/'),
    Plain(SDL_SCANCODE_NONUSBACKSLASH, 86, '\\'),
    KeyInfo{SDL_SCANCODE_SPACE, 57, false, VirtualKey::Space, CharKind::Printable, ' '},
    Fixed(SDL_SCANCODE_RETURN, 28, false, VirtualKey::Enter, 13),
    Fixed(SDL_SCANCODE_ESCAPE, 1, false, VirtualKey::Escape, 27),
    Fixed(SDL_SCANCODE_BACKSPACE, 14, false, VirtualKey::Backspace, 8),
    Fixed(SDL_SCANCODE_TAB, 15, false, VirtualKey::Tab, 9),
    Named(SDL_SCANCODE_LSHIFT, 42, false, VirtualKey::Shift),
    Named(SDL_SCANCODE_RSHIFT, 54, false, VirtualKey::Shift),
    Named(SDL_SCANCODE_LCTRL, 29, false, VirtualKey::Control),
    Named(SDL_SCANCODE_RCTRL, 29, true, VirtualKey::Control),
    Named(SDL_SCANCODE_LALT, 56, false, VirtualKey::Alt),
    Named(SDL_SCANCODE_RALT, 56, true, VirtualKey::Alt),
    Named(SDL_SCANCODE_LGUI, 91, true, VirtualKey::Other),
    Named(SDL_SCANCODE_RGUI, 92, true, VirtualKey::Other),
    Named(SDL_SCANCODE_APPLICATION, 93, true, VirtualKey::Other),
    Named(SDL_SCANCODE_CAPSLOCK, 58, false, VirtualKey::CapsLock),
    Named(SDL_SCANCODE_NUMLOCKCLEAR, 69, true, VirtualKey::Other),
    Named(SDL_SCANCODE_SCROLLLOCK, 70, false, VirtualKey::Other),
    Named(SDL_SCANCODE_PAUSE, 69, false, VirtualKey::Other),
    Named(SDL_SCANCODE_PRINTSCREEN, 55, true, VirtualKey::Other),
    Named(SDL_SCANCODE_F1, 59, false, VirtualKey::F1),
    Named(SDL_SCANCODE_F2, 60, false, VirtualKey::F2),
    Named(SDL_SCANCODE_F3, 61, false, VirtualKey::F3),
    Named(SDL_SCANCODE_F4, 62, false, VirtualKey::F4),
    Named(SDL_SCANCODE_F5, 63, false, VirtualKey::F5),
    Named(SDL_SCANCODE_F6, 64, false, VirtualKey::F6),
    Named(SDL_SCANCODE_F7, 65, false, VirtualKey::F7),
    Named(SDL_SCANCODE_F8, 66, false, VirtualKey::F8),
    Named(SDL_SCANCODE_F9, 67, false, VirtualKey::F9),
    Named(SDL_SCANCODE_F10, 68, false, VirtualKey::F10),
    Named(SDL_SCANCODE_F11, 87, false, VirtualKey::F11),
    Named(SDL_SCANCODE_F12, 88, false, VirtualKey::F12),
    Named(SDL_SCANCODE_UP, 72, true, VirtualKey::Up),
    Named(SDL_SCANCODE_LEFT, 75, true, VirtualKey::Left),
    Named(SDL_SCANCODE_RIGHT, 77, true, VirtualKey::Right),
    Named(SDL_SCANCODE_DOWN, 80, true, VirtualKey::Down),
    Named(SDL_SCANCODE_HOME, 71, true, VirtualKey::Home),
    Named(SDL_SCANCODE_END, 79, true, VirtualKey::End),
    Named(SDL_SCANCODE_PAGEUP, 73, true, VirtualKey::PageUp),
    Named(SDL_SCANCODE_PAGEDOWN, 81, true, VirtualKey::PageDown),
    Named(SDL_SCANCODE_INSERT, 82, true, VirtualKey::Insert),
    Named(SDL_SCANCODE_DELETE, 83, true, VirtualKey::Delete),
    Pad(SDL_SCANCODE_KP_7, 71, VirtualKey::Home, '7'),
    Pad(SDL_SCANCODE_KP_8, 72, VirtualKey::Up, '8'),
    Pad(SDL_SCANCODE_KP_9, 73, VirtualKey::PageUp, '9'),
    Pad(SDL_SCANCODE_KP_4, 75, VirtualKey::Left, '4'),
    Pad(SDL_SCANCODE_KP_5, 76, VirtualKey::Keypad5, '5'),
    Pad(SDL_SCANCODE_KP_6, 77, VirtualKey::Right, '6'),
    Pad(SDL_SCANCODE_KP_1, 79, VirtualKey::End, '1'),
    Pad(SDL_SCANCODE_KP_2, 80, VirtualKey::Down, '2'),
    Pad(SDL_SCANCODE_KP_3, 81, VirtualKey::PageDown, '3'),
    Pad(SDL_SCANCODE_KP_0, 82, VirtualKey::Insert, '0'),
    Pad(SDL_SCANCODE_KP_PERIOD, 83, VirtualKey::Delete, '.'),
    Fixed(SDL_SCANCODE_KP_ENTER, 28, true, VirtualKey::Enter, 13),
    Fixed(SDL_SCANCODE_KP_DIVIDE, 53, true, VirtualKey::Other, '/'),
    Fixed(SDL_SCANCODE_KP_MULTIPLY, 55, false, VirtualKey::Other, '*'),
    Fixed(SDL_SCANCODE_KP_MINUS, 74, false, VirtualKey::Other, '-'),
    Fixed(SDL_SCANCODE_KP_PLUS, 78, false, VirtualKey::Other, '+'),
};

const KeyInfo* FindKey(SDL_Scancode scancode)
{
    const auto it =
        std::find_if(KEYS.begin(), KEYS.end(), [&](const KeyInfo& k) { return k.scancode == scancode; });
    return it == KEYS.end() ? nullptr : &*it;
}

char UsShifted(char c)
{
    constexpr std::string_view PLAIN = "1234567890-=[]\\;',./`";
    constexpr std::string_view SHIFTED = "!@#$%^&*()_+{}|:\"<>?~";
    const std::size_t at = PLAIN.find(c);
    return at == std::string_view::npos ? c : SHIFTED[at];
}

unsigned char PrintableCharacter(char base, Uint16 mod)
{
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    if (base >= 'A' && base <= 'Z')
        base = static_cast<char>(base - 'A' + 'a');
    if (base >= 'a' && base <= 'z') {
        if (ctrl)
            return static_cast<unsigned char>(base - 'a' + 1);
        const bool upper = shift != ((mod & KMOD_CAPS) != 0);
        return static_cast<unsigned char>(upper ? base - 'a' + 'A' : base);
    }
    if (ctrl) {
        switch (base) {
        case '[':
            return 27;
        case '\\':
            return 28;
        case ']':
            return 29;
        default:
            return 0;
        }
    }
    return static_cast<unsigned char>(shift ? UsShifted(base) : base);
}

std::uint32_t ControlKeyState(Uint16 mod)
{
    std::uint32_t state = 0;
    if (mod & KMOD_SHIFT)
        state |= SHIFT_PRESSED;
    if (mod & KMOD_LCTRL)
        state |= LEFT_CTRL_PRESSED;
    if (mod & KMOD_RCTRL)
        state |= RIGHT_CTRL_PRESSED;
    if (mod & KMOD_LALT)
        state |= LEFT_ALT_PRESSED;
    if (mod & KMOD_RALT)
        state |= RIGHT_ALT_PRESSED;
    if (mod & KMOD_NUM)
        state |= NUMLOCK_ON;
    if (mod & KMOD_CAPS)
        state |= CAPSLOCK_ON;
    if (mod & KMOD_SCROLL)
        state |= SCROLLLOCK_ON;
    return state;
}

bool IsAsciiPrintable(SDL_Keycode keycode)
{
    return keycode >= 32 && keycode <= 126;
}

// A layout's key for a letter of the kit's character set (ä, é, ß, ñ ...): its keycode is that
// letter, as typed without Shift.
bool IsLatin1Printable(SDL_Keycode keycode)
{
    return keycode >= 0xA0 && keycode <= 0xFF;
}

// The letter typed with Shift or Caps Lock; Ctrl or Alt with it fall back to the key's US character.
std::optional<unsigned char> Latin1Character(SDL_Keycode keycode, Uint16 mod)
{
    if ((mod & (KMOD_CTRL | KMOD_ALT)) != 0)
        return std::nullopt;
    auto c = static_cast<unsigned char>(keycode);
    const bool lowerLetter = c >= 0xE0 && c <= 0xFE && c != 0xF7; // ÷ is no letter
    const bool upper = ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0);
    if (lowerLetter && upper)
        c = static_cast<unsigned char>(c - 0x20);
    return c;
}

// ---------------------------------------------------------------------------------------------------
// Section: Picture to surface

// out[x] = op(in[x]) for a row at scale 1, by blocks of a constant length: GCC at -O2 vectorises those
// and not an open-ended loop, and the copy of a change is most of the window's processor time.
template <typename Op> void MapRow(const std::uint32_t* in, std::uint32_t* out, std::int32_t count, Op op)
{
    constexpr std::int32_t BLOCK = 8;
    std::int32_t x = 0;
    for (; x + BLOCK <= count; x += BLOCK)
        for (std::int32_t k = 0; k < BLOCK; ++k)
            out[x + k] = op(in[x + k]);
    for (; x < count; ++x)
        out[x] = op(in[x]);
}

// Writes count picture pixels, each repeated scale times, as one surface row.
void WriteScaledRow(const std::uint32_t* source, std::int32_t count, std::int32_t scale,
                    const SDL_PixelFormat& format, unsigned char* target)
{
    if (scale == 1 &&
        (format.format == SDL_PIXELFORMAT_RGB888 || format.format == SDL_PIXELFORMAT_ARGB8888)) {
        const std::uint32_t alpha = format.format == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0u;
        MapRow(source, reinterpret_cast<std::uint32_t*>(target), count,
               [alpha](std::uint32_t p) { return (p & 0x00FFFFFFu) | alpha; });
        return;
    }
    const auto each = [&](auto&& put) {
        for (std::int32_t x = 0; x < count; ++x)
            for (std::int32_t s = 0; s < scale; ++s)
                put(source[x]);
    };
    switch (format.format) {
    case SDL_PIXELFORMAT_RGB888: {
        auto* out = reinterpret_cast<std::uint32_t*>(target);
        each([&](std::uint32_t p) { *out++ = p & 0x00FFFFFFu; });
        return;
    }
    case SDL_PIXELFORMAT_ARGB8888: {
        auto* out = reinterpret_cast<std::uint32_t*>(target);
        each([&](std::uint32_t p) { *out++ = p | 0xFF000000u; });
        return;
    }
    default:
        break;
    }
    if (SDL_ISPIXELFORMAT_INDEXED(format.format)) {
        // Only whole-byte indexed surfaces are written; packed 1- and 4-bit ones are never windows.
        if (format.BytesPerPixel != 1)
            return;
        unsigned char* out = target;
        each([&](std::uint32_t p) {
            *out++ =
                static_cast<unsigned char>(SDL_MapRGB(&format, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        });
        return;
    }
    std::vector<std::uint32_t> row(static_cast<std::size_t>(count) * static_cast<std::size_t>(scale));
    std::uint32_t* out = row.data();
    each([&](std::uint32_t p) { *out++ = p; });
    const int width = static_cast<int>(row.size());
    SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_RGB888, row.data(), width * 4, format.format, target,
                      width * format.BytesPerPixel);
}

// ---------------------------------------------------------------------------------------------------
// Section: Window

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

struct State {
    std::unique_ptr<SDL_Window, WindowDeleter> window; // Server thread only. Owns its surface.
    std::int32_t scale = 1;                            // Server thread only.
    std::vector<SDL_Rect> shownRects;                  // Server thread only; reused by Present.
    // Server thread only: the frame around the last window, left and right, and top and bottom.
    std::int32_t frameWidth = 0, frameHeight = 0;

    // WakeEventWait may run on any thread while the server thread stops video: the lock keeps a
    // push from reaching SDL's event queue as it is torn down.
    std::mutex videoLock;
    bool videoActive = false; // Guarded by videoLock; the server thread (its only writer) may read it freely.
    Uint32 wakeEventType = 0; // Guarded by videoLock.
    std::atomic<bool> wakePending{false}; // One wake event queued is enough; more would only fill the queue.

    // On x11 the server thread waits on the X connection and this eventfd itself, so that a wake
    // from another thread touches no X connection: SDL's own wake sends an X event, and a refusal or
    // a lost server met there would land on the game's or the drawing thread. Made once, never closed.
    int wakeFd = -1;
    std::atomic<bool> waitOnFds{false};
    bool displayLostTold = false; // Server thread only.
};
State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

std::string SdlError(std::string_view what)
{
    std::string text(what);
    text += ": ";
    text += SDL_GetError();
    return text;
}

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool IsHeadlessDriver(std::string_view name)
{
    return name == "dummy" || name == "offscreen";
}

// False for a headless driver that SDL picked by itself rather than one SDL_VIDEODRIVER named.
bool RequestedByName(const char* driver)
{
    if (driver == nullptr || !IsHeadlessDriver(driver))
        return true;
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (requested == nullptr)
        return false;
    std::string lower(requested); // SDL matches driver names without regard to case.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.find(driver) != std::string::npos;
}

void QuitVideo()
{
    // Sound may still play; SDL as a whole stops with the last subsystem.
    SdlStopSubSystem(SDL_INIT_VIDEO);
}

bool SameWindow(Uint32 windowId)
{
    return g.window && windowId == SDL_GetWindowID(g.window.get());
}

// Turns one SDL event into a window event; false for the events the kit does not care about.
bool Translate(const SDL_Event& e, WindowEvent& event)
{
    using Kind = WindowEvent::Kind;
    switch (e.type) {
    case SDL_QUIT:
        event.kind = Kind::CloseAsked;
        return true;
    case SDL_WINDOWEVENT:
        if (!SameWindow(e.window.windowID))
            return false;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            event.kind = Kind::Expose;
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            event.kind = Kind::CloseAsked;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            event.kind = Kind::FocusGained;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            event.kind = Kind::FocusLost;
            return true;
        default:
            return false;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        event.key = TranslateSdlKey(e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod, down);
        if (event.key.virtualKey == VirtualKey::None)
            return false;
        if (event.key.virtualKey == VirtualKey::F12) {
            // F12 belongs to the snapshot: one per press, held or not, and never seen by the game.
            if (!down || e.key.repeat != 0)
                return false;
            event.kind = Kind::SnapshotKey;
            return true;
        }
        event.kind = Kind::Key;
        return true;
    }
    default:
        return false;
    }
}

// Copies the rectangles into the window surface; false when SDL refused to show them.
bool CopyAndShow(const Picture& picture, std::span<const Rect> rects)
{
    // Asking each time costs nothing while the surface is valid and replaces it when it is not.
    SDL_Surface* surface = SDL_GetWindowSurface(g.window.get());
    if (surface == nullptr)
        return false;
    const bool mustLock = SDL_MUSTLOCK(surface);
    if (mustLock && SDL_LockSurface(surface) != 0)
        return false;
    g.shownRects.clear();
    for (const Rect& rect : rects) {
        const SDL_Rect done = CopyToSurface(picture, rect, g.scale, *surface);
        if (done.w > 0 && done.h > 0)
            g.shownRects.push_back(done);
    }
    if (mustLock)
        SDL_UnlockSurface(surface);
    if (g.shownRects.empty())
        return true;
    return SDL_UpdateWindowSurfaceRects(g.window.get(), g.shownRects.data(),
                                        static_cast<int>(g.shownRects.size())) == 0;
}

// A window gone from outside, or the X connection: each told once.
bool TakeLoss(WindowEvent& event, const SDL_Event* e)
{
    if (X11::ConnectionLost()) {
        if (std::exchange(g.displayLostTold, true))
            return false;
        event.kind = WindowEvent::Kind::DisplayLost;
        return true;
    }
    if (g.window && X11::TakeWindowLost(e)) {
        event.kind = WindowEvent::Kind::WindowLost;
        return true;
    }
    return false;
}

// WaitEvent on x11: SDL's events while there are any, then the X connection and the wake eventfd.
bool WaitOnFds(WindowEvent& event, std::int32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        SDL_Event e;
        int got = 0;
        X11::Guard([&] { got = SDL_PollEvent(&e); });
        if (TakeLoss(event, got != 0 ? &e : nullptr))
            return true;
        if (X11::ConnectionLost())
            return false;
        if (got != 0) {
            if (Translate(e, event))
                return true;
            continue;
        }
        int left = -1;
        if (timeoutMs >= 0) {
            left = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left <= 0)
                return false;
        }
        // SDL's poll read all the connection had: what comes next makes it readable again.
        pollfd fds[2] = {{g.wakeFd, POLLIN, 0}, {X11::ConnectionFd(), POLLIN, 0}};
        if (poll(fds, 2, left) > 0 && (fds[0].revents & POLLIN) != 0) {
            g.wakePending.store(false, std::memory_order_release);
            std::uint64_t count = 0;
            const ssize_t drained = read(g.wakeFd, &count, sizeof count);
            (void)drained;
            return false;
        }
    }
}

} // namespace

KeyEvent TranslateSdlKey(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mod, bool down)
{
    KeyEvent event;
    event.keyDown = down;
    event.repeatCount = 1;
    event.controlKeyState = ControlKeyState(mod);
    const KeyInfo* info = FindKey(scancode);
    if (info == nullptr) {
        // A key off the PC keyboard: forward its character if the layout gives one, else drop it.
        if (!IsAsciiPrintable(keycode)) {
            event.virtualKey = VirtualKey::None;
            return event;
        }
        event.virtualKey = VirtualKey::Other;
        event.character = PrintableCharacter(static_cast<char>(keycode), mod);
        return event;
    }
    event.scanCode = info->pcCode;
    event.virtualKey = info->virtualKey;
    if (info->enhanced)
        event.controlKeyState |= ENHANCED_KEY;
    switch (info->charKind) {
    case CharKind::None:
        break;
    case CharKind::Fixed:
        event.character = static_cast<unsigned char>(info->usChar);
        break;
    case CharKind::Keypad:
        // Shift with num lock on gives the navigation key, as on the PC.
        if ((mod & KMOD_NUM) != 0 && (mod & KMOD_SHIFT) == 0) {
            event.character = static_cast<unsigned char>(info->usChar);
            event.virtualKey = VirtualKey::Other;
        }
        break;
    case CharKind::Printable:
        // The keycode follows the player's layout for letters, Latin-1 ones included; anything else
        // falls back to what the key shows on a US keyboard.
        if (IsLatin1Printable(keycode)) {
            if (const std::optional<unsigned char> c = Latin1Character(keycode, mod)) {
                event.character = *c;
                break;
            }
        }
        event.character =
            PrintableCharacter(IsAsciiPrintable(keycode) ? static_cast<char>(keycode) : info->usChar, mod);
        break;
    }
    return event;
}

SDL_Rect CopyToSurface(const Picture& picture, const Rect& rect, std::int32_t scale, SDL_Surface& surface)
{
    scale = std::max(scale, 1);
    const Rect shown{0, 0, std::min(picture.width, surface.w / scale),
                     std::min(picture.height, surface.h / scale)};
    const Rect r = Intersect(rect, shown);
    if (r.Empty() || surface.pixels == nullptr)
        return {0, 0, 0, 0};
    const SDL_PixelFormat& format = *surface.format;
    const std::size_t rowBytes = static_cast<std::size_t>(r.Width()) * static_cast<std::size_t>(scale) *
                                 static_cast<std::size_t>(format.BytesPerPixel);
    auto* pixels = static_cast<unsigned char*>(surface.pixels);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        unsigned char* first = pixels +
                               static_cast<std::size_t>(y * scale) * static_cast<std::size_t>(surface.pitch) +
                               static_cast<std::size_t>(r.left * scale) * format.BytesPerPixel;
        WriteScaledRow(picture.Row(y) + r.left, r.Width(), scale, format, first);
        for (std::int32_t s = 1; s < scale; ++s)
            std::memcpy(first + static_cast<std::size_t>(s) * static_cast<std::size_t>(surface.pitch), first,
                        rowBytes);
    }
    return {r.left * scale, r.top * scale, r.Width() * scale, r.Height() * scale};
}

bool VideoStart(std::string& error)
{
    if (g.videoActive)
        return true;
    // Said at once rather than after SDL has tried every driver (and its libraries have printed
    // their own complaints).
    if (!IsSet("SDL_VIDEODRIVER") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        error = "no display to open a window on: DISPLAY and WAYLAND_DISPLAY are not set";
        return false;
    }
    // A plain surface: SDL's texture-backed one runs OpenGL in software on these machines.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The window's own close event reports the close; a second, window-less quit event would not help.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (std::string reason; !SdlStartSubSystem(SDL_INIT_VIDEO, reason)) {
        error = "cannot start SDL video: " + reason;
        return false;
    }
    // Without a display SDL falls back to its offscreen driver on its own; headless runs must ask
    // for it by name, so that a game started without a display says so instead of running blind.
    if (!RequestedByName(SDL_GetCurrentVideoDriver())) {
        error = std::string("no display to open a window on (SDL fell back to its \"") +
                SDL_GetCurrentVideoDriver() + "\" driver)";
        QuitVideo();
        return false;
    }
    // A write to an X server that is gone reports EPIPE to the connection, which ends the game in
    // order; SIGPIPE would end it at once. The signal goes to the writing thread, this one.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    if (g.wakeFd < 0)
        g.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const bool waitOnFds = X11::Watch() && g.wakeFd >= 0;
    const Uint32 wakeType = SDL_RegisterEvents(1);
    std::lock_guard hold(g.videoLock);
    g.videoActive = true;
    g.wakeEventType = wakeType == static_cast<Uint32>(-1) ? static_cast<Uint32>(SDL_USEREVENT) : wakeType;
    g.wakePending.store(false, std::memory_order_relaxed);
    g.waitOnFds.store(waitOnFds, std::memory_order_release);
    return true;
}

void VideoStop()
{
    CloseWindow();
    {
        std::lock_guard hold(g.videoLock);
        if (!g.videoActive)
            return;
        g.videoActive = false;
        g.waitOnFds.store(false, std::memory_order_release);
    }
    // Without its X server SDL's video would only meet the lost connection again as it closes it.
    X11::Guard([] { QuitVideo(); });
}

bool OpenWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t scale,
                bool topmost, std::string& error)
{
    // Beyond this SDL's surfaces and most window systems give up anyway.
    constexpr std::int64_t MAX_WINDOW_SIDE = 16384;
    if (!g.videoActive) {
        error = "video is not started";
        return false;
    }
    CloseWindow();
    if (X11::ConnectionLost()) {
        error = "the connection to the X server is lost";
        return false;
    }
    const std::int64_t outerWidth = static_cast<std::int64_t>(width) * scale;
    const std::int64_t outerHeight = static_cast<std::int64_t>(height) * scale;
    if (width <= 0 || height <= 0 || scale < 1 || outerWidth > MAX_WINDOW_SIDE ||
        outerHeight > MAX_WINDOW_SIDE) {
        error = "cannot open a window of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels at scale " + std::to_string(scale);
        return false;
    }
    // On X11 SDL asks the window manager for "above" (_NET_WM_STATE_ABOVE) before the window is mapped.
    const Uint32 flags = SDL_WINDOW_SHOWN | (topmost ? SDL_WINDOW_ALWAYS_ON_TOP : 0);
    bool opened = false;
    const bool connected = X11::Guard([&] {
        g.window.reset(SDL_CreateWindow("Graph", x, y, static_cast<int>(outerWidth),
                                        static_cast<int>(outerHeight), flags));
        if (!g.window) {
            error = SdlError("cannot create the window");
            return;
        }
        X11::WindowOpened(g.window.get());
        if (SDL_GetWindowSurface(g.window.get()) == nullptr) {
            error = SdlError("cannot get the window's surface");
            return;
        }
        // Keys arrive as key events; text input would only add events nobody reads.
        SDL_StopTextInput();
        opened = true;
    });
    if (!connected)
        error = "the connection to the X server was lost while the window opened";
    if (!connected || !opened) {
        CloseWindow();
        return false;
    }
    g.scale = scale;
    return true;
}

void CloseWindow()
{
    if (!g.window)
        return;
    X11::Guard([] {
        X11::BeforeDestroy();
        g.window.reset();
        X11::Settle();
    });
    // With the X server gone nothing of SDL's video may run again: the window stays with the process.
    if (X11::ConnectionLost())
        (void)g.window.release();
    X11::WindowClosed();
}

bool WindowRoom(std::int32_t x, std::int32_t y, std::int32_t& width, std::int32_t& height)
{
    // The headless drivers make up a screen of their own.
    const char* driver = g.videoActive ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver == nullptr || IsHeadlessDriver(driver))
        return false;
    SDL_Rect usable;
    bool known = false;
    const bool connected = X11::Guard([&] {
        const SDL_Point point{x, y};
        const int display = std::max(SDL_GetPointDisplayIndex(&point), 0);
        if (SDL_GetDisplayUsableBounds(display, &usable) != 0)
            return;
        known = true;
        // A window manager tells the frame only once the window is on the screen.
        int top = 0, left = 0, bottom = 0, right = 0;
        if (g.window && SDL_GetWindowBordersSize(g.window.get(), &top, &left, &bottom, &right) == 0) {
            g.frameWidth = left + right;
            g.frameHeight = top + bottom;
        }
    });
    if (!connected || !known)
        return false;
    width = usable.w - g.frameWidth;
    height = usable.h - g.frameHeight;
    return width > 0 && height > 0;
}

bool WaitEvent(WindowEvent& event, std::int32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    if (!g.videoActive)
        return false;
    if (g.waitOnFds.load(std::memory_order_relaxed))
        return WaitOnFds(event, timeoutMs);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        SDL_Event e;
        int got = 0;
        if (timeoutMs < 0) {
            got = SDL_WaitEvent(&e);
        } else {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            got = left > 0 ? SDL_WaitEventTimeout(&e, static_cast<int>(left)) : SDL_PollEvent(&e);
        }
        if (got == 0)
            return false;
        if (e.type == g.wakeEventType) {
            g.wakePending.store(false, std::memory_order_release);
            return false;
        }
        if (Translate(e, event))
            return true;
    }
}

void WakeEventWait()
{
    if (g.waitOnFds.load(std::memory_order_acquire)) {
        if (!g.wakePending.exchange(true, std::memory_order_acq_rel)) {
            const std::uint64_t one = 1;
            if (write(g.wakeFd, &one, sizeof one) != static_cast<ssize_t>(sizeof one))
                g.wakePending.store(false, std::memory_order_release);
        }
        return;
    }
    std::lock_guard hold(g.videoLock);
    if (!g.videoActive || g.wakePending.exchange(true, std::memory_order_acq_rel))
        return;
    SDL_Event e{};
    e.type = g.wakeEventType;
    if (SDL_PushEvent(&e) != 1)
        g.wakePending.store(false, std::memory_order_release);
}

void Present(const Picture& picture, std::span<const Rect> rects)
{
    if (!g.window)
        return;
    // SDL drops a surface whose window changed size between our copy and the update; one more
    // try with the new surface shows the rectangles after all.
    X11::Guard([&] {
        if (!CopyAndShow(picture, rects))
            CopyAndShow(picture, rects);
    });
}

bool CanShowMessageBox()
{
    // A named driver other than the desktop ones (dummy, offscreen, a console framebuffer) has
    // nowhere to put a box.
    if (IsSet("SDL_VIDEODRIVER")) {
        const std::string_view name(std::getenv("SDL_VIDEODRIVER"));
        if (!name.starts_with("x11") && !name.starts_with("wayland"))
            return false;
    }
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

void ShowMessageBox(const char* caption, const char* text)
{
    if (!CanShowMessageBox())
        return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption != nullptr ? caption : "",
                             text != nullptr ? text : "", nullptr);
}

} // namespace Platform
