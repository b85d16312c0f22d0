#pragma once
// One console key event, as the window and the terminal deliver them to the console input queue.
// The record is the platform's (gamekit/platform/keyevent.h); the kit knows it by these names.
#include "gamekit/platform/keyevent.h"

#include <cstdint>

namespace Kit {

using Platform::CAPSLOCK_ON;
using Platform::ENHANCED_KEY;
using Platform::LEFT_ALT_PRESSED;
using Platform::LEFT_CTRL_PRESSED;
using Platform::NUMLOCK_ON;
using Platform::RIGHT_ALT_PRESSED;
using Platform::RIGHT_CTRL_PRESSED;
using Platform::SCROLLLOCK_ON;
using Platform::SHIFT_PRESSED;

using Platform::KeyEvent;
using Platform::VirtualKey;

// A key-down event of one key.
inline KeyEvent MakeKeyEvent(VirtualKey key, std::uint16_t scanCode, unsigned char character,
                             std::uint32_t state = 0)
{
    KeyEvent event;
    event.virtualKey = key;
    event.scanCode = scanCode;
    event.character = character;
    event.controlKeyState = state;
    return event;
}

} // namespace Kit
