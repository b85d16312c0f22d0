#pragma once
// What the plane raid's tests share: the headless window opened once, the game's tables reset, the
// console's output, palette colours as the picture shows them, and golden pictures.
#include "Skyraid.h"

#include "gamekit/platform/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace SkyraidTesting {

// Opens the kit's window (599 x 599, as the game does) the first time; later calls do nothing.
void EnsureWindow();
// The picture once everything drawn so far is drawn.
Platform::Picture Picture();
// The pixel value of a palette colour in the picture.
std::uint32_t Rgb(std::uint32_t colour);
// Everything the game wrote on the console since the last call.
std::string ConsoleText();
// The picture of a text as the kit draws it at (x, y) on black, cut to the text's cells.
Platform::Picture TextPicture(std::string_view text, std::uint32_t colour);
// The width x height part of the picture with its top-left corner at (x, y).
Platform::Picture CropAt(const Platform::Picture& p, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height);

// Compares with tests/golden/NAME.png; GAMEKIT_UPDATE_GOLDEN=1 rewrites the file instead.
void ExpectGolden(const Platform::Picture& p, const std::string& name);
// Reads a PNG written by the kit's snapshots; empty on failure.
Platform::Picture ReadPng(const std::string& path);

// Window open, screen black, game tables and level back to their program-start values, console quiet.
class Game : public testing::Test {
protected:
    void SetUp() override;
};

} // namespace SkyraidTesting
