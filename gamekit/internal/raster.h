#pragma once
// The kit's rasterizer: pure code over a Picture, no threads, no window. Colours are resolved
// 0x00RRGGBB values; the graph module turns palette indices into them before calling here.
// Every drawing function clips to the picture and returns the box of pixels it may have changed
// (empty when nothing was drawn), which the graph module marks dirty for the window.
#include "gamekit/internal/picture.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Kit::Raster {

using Platform::Picture;
using Platform::Rect;

// Styled pens repeat a fixed on/off pattern along the line, run on across the sides of one figure;
// the patterns are listed in raster.cpp.
enum class PenStyle : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Null };

// Standard hatch styles, in the order of the exported PATSYM_ values 0..5.
enum class Hatch : std::uint8_t {
    Horizontal,
    Vertical,
    ForwardDiagonal,
    BackwardDiagonal,
    Cross,
    DiagonalCross
};

struct Brush {
    enum class Kind : std::uint8_t { Solid, Hatch, Mask };
    Kind kind = Kind::Solid;
    Hatch hatch = Hatch::Horizontal;
    std::array<std::uint8_t, 8> mask{}; // Kind::Mask: one byte a row, most significant bit leftmost.
    std::uint32_t colour = 0;
    std::uint32_t background = 0;
    bool opaque = true; // Hatch gaps show the background only when opaque; masks always do.
};

// Raster operations of PutImage, by their exported values.
constexpr std::uint32_t ROP_COPY = 0xCC0020;
constexpr std::uint32_t ROP_AND = 0x8800C6;
constexpr std::uint32_t ROP_OR = 0xEE0086;
constexpr std::uint32_t ROP_XOR = 0x660046;
constexpr std::uint32_t ROP_SOURCE_AND_NOT_DEST = 0x440328;

constexpr std::size_t MAX_TEXT_CHARS = 256;

Rect Plot(Picture& p, std::int32_t x, std::int32_t y, std::uint32_t colour);

// Pixels from (x1, y1) up to but not including (x2, y2); with includeEnd the end point too.
// A line whose ends are equal draws nothing, or that one pixel with includeEnd. The ends may lie
// beyond 32 bits, as far as a 32-bit centre plus or minus a 32-bit radius.
Rect Line(Picture& p, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
          std::uint32_t colour, PenStyle style, bool includeEnd);

// Outline of the pixels min(x)..max(x)-1 by min(y)..max(y)-1 (corners in any order).
Rect RectangleOutline(Picture& p, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      std::uint32_t colour, PenStyle style);
// Filled without outline: one pixel less, min(x)..max(x)-2 by min(y)..max(y)-2.
Rect RectangleFill(Picture& p, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                   const Brush& brush);

// Open polyline through the points: every point but the last is set.
Rect Polyline(Picture& p, std::span<const Point> points, std::uint32_t colour, PenStyle style);
// Closed polygon filled with the even-odd rule, pixel centres inside; no outline.
Rect PolygonFill(Picture& p, std::span<const Point> points, const Brush& brush);

// Ellipse in the bounding box (left, top)-(right, bottom), right and bottom excluded:
// the outline lies inside left..right-1 by top..bottom-1, the fill inside left..right-2 by top..bottom-2.
// The box is that of a 32-bit centre and radii: its edges may lie beyond 32 bits, its sides are at
// most 2^32 pixels.
Rect EllipseOutline(Picture& p, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                    std::uint32_t colour, PenStyle style);
Rect EllipseFill(Picture& p, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                 const Brush& brush);

// Text with the top-left corner of its first cell at (x, y), one cell per character, at most
// MAX_TEXT_CHARS characters, cut at the first 0. Opaque: each cell on a box of the background colour.
Rect Text(Picture& p, std::int32_t x, std::int32_t y, std::string_view text, std::uint32_t colour,
          std::uint32_t background, bool opaque);

// Inverts every pixel of the half-open rectangle (the text cursor).
Rect Invert(Picture& p, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

// Copies width x height pixels from (left, top); pixels outside the picture come out black.
Picture CopyImage(const Picture& p, std::int32_t left, std::int32_t top, std::int32_t width,
                  std::int32_t height);
// Combines the image into the picture with its top-left corner at (x, y). Unknown operations copy;
// the copy takes the image's pixels as they are, the others keep only their 24 colour bits.
Rect PutImage(Picture& p, std::int32_t x, std::int32_t y, const Picture& image, std::uint32_t rop);

// Fills the half-open rectangle with one colour (clears, backgrounds).
Rect FillSolid(Picture& p, const Rect& r, std::uint32_t colour);

} // namespace Kit::Raster
