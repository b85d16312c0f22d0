// The window's zoom chosen from its size, the room the screen has for it and GAMEKIT_SCALE.
#include "gamekit/internal/windowzoom.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Kit::WindowZoom::Choose;
using Kit::WindowZoom::Room;

TEST(WindowZoom, FitsTheRoomAndDoublesWhereTheScreenHoldsTwice)
{
    struct Case {
        const char* what;
        std::int32_t width, height;
        std::optional<Room> room;
        std::int32_t setting; // 0: not set.
        std::int32_t zoom;
        bool lowered;
    };
    const Case cases[] = {
        {"hivegrid at 2 on a 1280 x 1024 screen", 1024, 760, Room{1280, 994}, 2, 1, true},
        {"a setting that fits stays", 599, 599, Room{1920, 1050}, 1, 1, false},
        {"the largest zoom that fits", 400, 300, Room{1024, 768}, 8, 2, true},
        {"exactly the room", 400, 300, Room{1200, 900}, 3, 3, false},
        {"one pixel too wide", 400, 300, Room{1199, 900}, 3, 2, true},
        {"one pixel too high", 400, 300, Room{1200, 899}, 3, 2, true},
        {"too large even at 1: 1, lowered", 1050, 450, Room{1024, 768}, 3, 1, true},
        {"1 too large: 1, nothing to lower", 1050, 450, Room{1024, 768}, 1, 1, false},
        {"no setting, the screen holds twice", 599, 599, Room{2560, 1400}, 0, 2, false},
        {"no setting, exactly twice", 400, 300, Room{800, 600}, 0, 2, false},
        {"no setting, not quite twice", 400, 300, Room{800, 599}, 0, 1, false},
        {"no setting, a room of three times stays at 2", 400, 300, Room{1200, 900}, 0, 2, false},
        {"no setting, no room even at 1", 1050, 450, Room{1024, 768}, 0, 1, false},
        {"GAMEKIT_SCALE=1 keeps 1 on a large screen", 599, 599, Room{3840, 2100}, 1, 1, false},
        {"no screen to ask: the setting holds", 1024, 760, std::nullopt, 4, 4, false},
        {"no screen to ask, no setting: 1", 400, 300, std::nullopt, 0, 1, false},
        {"no room at all", 400, 300, Room{0, 0}, 2, 1, true},
        {"the largest sides at the largest zoom", 16384, 16384, Room{1280, 1024}, 8, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Kit::WindowZoom::Choice choice = Choose(c.width, c.height, c.room, c.setting);
        EXPECT_EQ(choice.zoom, c.zoom);
        EXPECT_EQ(choice.lowered, c.lowered);
    }
}

} // namespace
