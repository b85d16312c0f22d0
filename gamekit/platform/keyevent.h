#pragma once
// One key event, as a platform's window and terminal hand them to the kit's console input queue.
// The platform's own record, so that a platform needs nothing of the kit to deliver keys.
#include <cstdint>

namespace Platform {

// Control-key state bits.
constexpr std::uint32_t RIGHT_ALT_PRESSED = 0x1;
constexpr std::uint32_t LEFT_ALT_PRESSED = 0x2;
constexpr std::uint32_t RIGHT_CTRL_PRESSED = 0x4;
constexpr std::uint32_t LEFT_CTRL_PRESSED = 0x8;
constexpr std::uint32_t SHIFT_PRESSED = 0x10;
constexpr std::uint32_t NUMLOCK_ON = 0x20;
constexpr std::uint32_t SCROLLLOCK_ON = 0x40;
constexpr std::uint32_t CAPSLOCK_ON = 0x80;
constexpr std::uint32_t ENHANCED_KEY = 0x100;

// The kit's own virtual-key numbering: only the keys whose ctrl and alt codes differ need a name;
// every other key has Other.
enum class VirtualKey : std::uint16_t {
    None,
    Other,
    Tab,
    Enter,
    Escape,
    Backspace,
    Space,
    Shift,
    Control,
    Alt,
    CapsLock,
    PageUp,
    PageDown,
    End,
    Home,
    Left,
    Up,
    Right,
    Down,
    Insert,
    Delete,
    Keypad5,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

struct KeyEvent {
    bool keyDown = true;
    std::uint16_t repeatCount = 1;
    VirtualKey virtualKey = VirtualKey::Other;
    std::uint16_t scanCode = 0;  // PC keyboard scan code (Up 72, Enter 28, ...).
    unsigned char character = 0; // 0 for keys without a character.
    std::uint32_t controlKeyState = 0;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

} // namespace Platform
