#pragma once
// The kit's helper over the platform's key event (gamekit/platform/keyevent.h), the record the window
// and the terminal deliver to the console input queue.
#include "gamekit/platform/keyevent.h"

#include <cstdint>

namespace Kit {

// A key-down event of one key.
inline Platform::KeyEvent MakeKeyEvent(Platform::VirtualKey key, std::uint16_t scanCode,
                                       unsigned char character, std::uint32_t state = 0)
{
    Platform::KeyEvent event;
    event.virtualKey = key;
    event.scanCode = scanCode;
    event.character = character;
    event.controlKeyState = state;
    return event;
}

} // namespace Kit
