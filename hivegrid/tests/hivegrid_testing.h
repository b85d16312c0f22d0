#pragma once
// Shared set-up of the bee hunt's tests: a headless window of the game's size, a working directory
// whose ../project holds the game's pictures, fixed boards, and golden pictures.
#include "Hivegrid.h"

#include "gamekit/platform/keyevent.h"
#include "gamekit/platform/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace HivegridTesting {

// Default palette colours the game uses, as the picture holds them.
constexpr std::uint32_t BLACK = 0x000000;      // 0: covered cell.
constexpr std::uint32_t DARK_RED = 0x800000;   // 1: background.
constexpr std::uint32_t GREEN = 0x008000;      // 2: cursor, panel texts.
constexpr std::uint32_t PANEL = 0xC0DCC0;      // 8: status panel.
constexpr std::uint32_t OPEN = 0xA6CAF0;       // 9: uncovered cell.
constexpr std::uint32_t CREAM = 0xFFFBF0;      // 10.
constexpr std::uint32_t LIGHT_GREY = 0xA0A0A4; // 11.
constexpr std::uint32_t GREY = 0x808080;       // 12: window texts.
constexpr std::uint32_t RED = 0xFF0000;        // 13: marked cell.
constexpr std::uint32_t LIME = 0x00FF00;       // 14.
constexpr std::uint32_t YELLOW = 0xFFFF00;     // 15: outlines.
constexpr std::uint32_t BLUE = 0x0000FF;       // 16: digit 1.

struct Cell {
    std::uint32_t i;
    std::uint32_t j;
    friend bool operator==(const Cell&, const Cell&) = default;
    friend bool operator<(const Cell& a, const Cell& b) { return a.i != b.i ? a.i < b.i : a.j < b.j; }
};

// The folder of the game's committed pictures.
std::filesystem::path DataDir();

// A window of the game's size, the game's state reset, the console queue empty and a working
// directory with the pictures; a watchdog fails a test that hangs on a key read.
class GameTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path root_;     // Holds project/ and work/.
    std::filesystem::path previous_; // Working directory before the test.
};

// Sets the board of n x n cells with the given bees, positions filled, everything covered, each
// cell's count computed; gXcoordBegin from the level when n is one of the level sizes.
void FixedBoard(std::uint32_t n, const std::vector<Cell>& bees);
// Sets the level as the level choice does.
void SetLevel(char level);

// Key events for the console queue.
Platform::KeyEvent Key(unsigned char character);
void Push(std::string_view keys); // '\r' is ENTER.

// Cells currently uncovered.
std::vector<Cell> Uncovered();

// The keys of a run of the real program: to (1, 1) from anywhere, then ENTER on every cell of the
// beginner field, row by row. One of them is a bee, so the game ends stung; what is left of the
// sweep goes to the end dialog.
std::string SweepBeginnerField();

// Compares the picture with tests/golden/NAME.png exactly; GAMEKIT_UPDATE_GOLDEN=1 writes it instead.
void ExpectGolden(const Platform::Picture& picture, std::string_view name);
// Reads an 8-bit RGB or RGBA PNG into a picture; false if it cannot.
bool ReadPng(const std::filesystem::path& path, Platform::Picture& out);

} // namespace HivegridTesting
