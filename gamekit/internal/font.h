#pragma once
// The kit's bitmap font: fixed cells of CELL_WIDTH x CELL_HEIGHT pixels, the same pixels on every run.
#include <cstdint>

namespace Kit::Font {

constexpr int CELL_WIDTH = 6; // Not CHAR_WIDTH: <climits> may define that as a macro.
constexpr int CELL_HEIGHT = 13;
constexpr int DESCENT = 2; // Rows of the cell below the baseline.

// CELL_HEIGHT rows of the glyph for c, top row first; bit 7 is the leftmost of the CELL_WIDTH columns.
// Codes 32..126 and the Latin-1 letters and signs 160..255 have glyphs of their own; the control codes
// 0..31 and 127..159 get a substitute box.
const std::uint8_t* Glyph(unsigned char c);

} // namespace Kit::Font
