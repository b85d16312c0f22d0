#pragma once
// Shared pieces of the battle's tests: palette colours as the picture holds them, PNG reading, the
// golden-picture check and a window fixture on the headless platform.
#include "gamekit/platform/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ArmorTesting {

constexpr std::uint32_t BLACK = 0x000000;     // 0
constexpr std::uint32_t DARK_BLUE = 0x000080; // 4, the player's shells and "GAME OVER !!!"
constexpr std::uint32_t PURPLE = 0x800080;    // 5, enemy shells
constexpr std::uint32_t SKY_BLUE = 0xA6CAF0;  // 9, radar blips
constexpr std::uint32_t GREY = 0xA0A0A4;      // 11, moon, mountains, stars
constexpr std::uint32_t DARK_GREY = 0x808080; // 12, hit flash and crash flash
constexpr std::uint32_t GREEN = 0x00FF00;     // 14, instruments and labels
constexpr std::uint32_t YELLOW = 0xFFFF00;    // 15, enemies and numbers

// Reads a PNG into a picture; false when it cannot be read.
bool ReadPng(const std::string& path, Platform::Picture& out);
// Compares the picture with tests/golden/<name>.png; with GAMEKIT_UPDATE_GOLDEN=1 rewrites it.
void ExpectGolden(const Platform::Picture& picture, const std::string& name);

// Opens the 1050 x 450 battle window on the headless platform, with a fresh engine, the module's
// own reproducible random numbers and waits that are recorded instead of slept.
class WindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static std::vector<std::uint32_t> delays; // Every wait asked for, in milliseconds.
};

// Key-down events into the console queue: a character key, or a key that only has a scan code.
void PushChar(unsigned char c);
void PushScan(std::uint16_t scanCode);

} // namespace ArmorTesting
