#pragma once
// The game's colour names and the title picture: an 8-bit BMP with a 17-entry colour table, drawn
// pixel by pixel through a fixed colour map of our own (the file's colours are not read).
#include <array>
#include <cstdint>
#include <string_view>

namespace Bitmap {

// Palette indices of the kit, by the game's names; TRANSPARANT is never drawn.
enum ColorEn : std::uint32_t {
    BLACK = 0,
    RED = 1,
    GREEN = 2,
    BROWN = 3,
    BLUE = 4,
    MAGENTA = 5,
    CYAN = 6,
    WHITE = 7,
    LIGHTCYAN = 8,
    LIGHTBLUE = 9,
    BRIGHTWHITE = 10,
    LIGHTMAGENTA = 11,
    GRAY = 12,
    LIGHTRED = 13,
    LIGHTGREEN = 14,
    LIGHTYELLOW = 15,
    TRANSPARANT = 16,
};

// Pixel value of the picture -> colour.
inline constexpr std::array<ColorEn, 17> color = {
    MAGENTA, BLUE,        LIGHTMAGENTA, LIGHTBLUE, CYAN,  LIGHTGREEN, GREEN, LIGHTCYAN,   LIGHTYELLOW,
    BROWN,   BRIGHTWHITE, LIGHTRED,     RED,       WHITE, GRAY,       BLACK, TRANSPARANT,
};

// Where the pixel rows start in the file, and where the width and height are read.
constexpr std::uint32_t PIXEL_OFFSET = 122;
constexpr std::uint32_t WIDTH_OFFSET = 18;
constexpr std::uint32_t HEIGHT_OFFSET = 22;

// Draws the picture with its top-left pixel at (x0, y0). A missing or unreadable file draws
// nothing; a short one draws what it holds and stops at its end. Values 16 and above are
// transparent.
void DrawBitmap(std::uint32_t x0, std::uint32_t y0, std::string_view fileName);

} // namespace Bitmap
