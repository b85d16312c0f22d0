#pragma once
// The window's zoom: GAMEKIT_SCALE as asked when the window fits the room the screen has for it, else
// the largest zoom that fits; without the setting, 2 where the screen holds twice the window.
#include <cstdint>
#include <optional>

namespace Kit::WindowZoom {

struct Room {
    std::int32_t width = 0; // Window pixels the screen has for the window's client area.
    std::int32_t height = 0;
};

struct Choice {
    std::int32_t zoom = 1;
    bool lowered = false; // The setting was lowered to fit: the player is to be told.
};

// For a picture of width x height; setting: GAMEKIT_SCALE, 0 when it is not set; room: none when the
// platform cannot tell (headless), and then the setting holds as it is. A window that does not fit
// even at 1 gets 1.
Choice Choose(std::int32_t width, std::int32_t height, std::optional<Room> room, std::int32_t setting);

} // namespace Kit::WindowZoom
