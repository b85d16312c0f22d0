#pragma once
// Shared helpers of the game's picture tests: the window of the game on the headless platform, the
// colours the game's palette indices show, and whole-screen comparisons with reference pictures.
#include "gamekit/platform/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace Screen {

// 0x00RRGGBB of a palette index as the game sees it (the kit's default palette).
std::uint32_t Rgb(std::uint32_t index);

// Opens the game's 950 x 550 window for each test and closes it afterwards.
class WindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Compares the picture with tests/golden/NAME.png; with GAMEKIT_UPDATE_GOLDEN=1 writes it instead.
void ExpectGolden(const Platform::Picture& picture, const std::string& name);

// Reads a PNG file; an empty picture when it cannot.
Platform::Picture ReadPng(const std::string& path);

} // namespace Screen
