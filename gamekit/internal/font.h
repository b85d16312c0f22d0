#pragma once
// The kit's bitmap font: fixed cells of CELL_WIDTH x CELL_HEIGHT pixels, the same pixels on every run.
#include <cstdint>

namespace Font {

constexpr int CELL_WIDTH = 6; // Not CHAR_WIDTH: <climits> may define that as a macro.
constexpr int CELL_HEIGHT = 13;
constexpr int DESCENT = 2; // Rows of the cell below the baseline.

// CELL_HEIGHT rows of the glyph for c, top row first; bit 7 is the leftmost of the CELL_WIDTH columns.
// Characters without a glyph of their own get a substitute box.
const std::uint8_t* Glyph(unsigned char c);

} // namespace Font
