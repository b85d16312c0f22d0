#pragma once
// The graphics window: one per program, drawn by the kit into its own picture and shown beside the
// console. All calls come from the game's one thread. In the first build each drawing call hands one
// command to the drawing thread and returns; in the second (GAMEKIT_DIRECT_DRAW) it draws at once.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#ifndef GAMEKIT_DIRECT_DRAW
#define GAMEKIT_DIRECT_DRAW 0
#endif

#if GAMEKIT_DIRECT_DRAW
namespace Platform {
struct WindowEvent; // gamekit/platform/platform.h, for a hook that reads the events.
}
#endif

namespace Graph {

constexpr bool DIRECT_DRAW = GAMEKIT_DIRECT_DRAW != 0;

// Drawing area and text grid, set by Init.
inline std::int32_t Width = 0;
inline std::int32_t Depth = 0;
inline std::int32_t Columns = 0;
inline std::int32_t Rows = 0;
inline std::uint32_t NumPColor = 0; // Colours the display can show; 1 on every true-colour display.

// Line styles.
inline std::uint32_t LNSTYLE_SOLID = 0;
inline std::uint32_t LNSTYLE_SHORTDASH = 1;
inline std::uint32_t LNSTYLE_DOT = 2;
inline std::uint32_t LNSTYLE_DASHDOT = 3;
inline std::uint32_t LNSTYLE_DASHDOUBLEDOT = 4;
inline std::uint32_t LNSTYLE_INVISIBLE = 5;

// Standard fill patterns: hatches, and solid.
inline std::uint32_t PATSYM_HORIZ = 0;
inline std::uint32_t PATSYM_VERT = 1;
inline std::uint32_t PATSYM_DIAG2 = 2;
inline std::uint32_t PATSYM_DIAG1 = 3;
inline std::uint32_t PATSYM_DENSE2 = 4;
inline std::uint32_t PATSYM_DENSE1 = 5;
inline std::uint32_t PATSYM_SOLID = 8;

// Ways of combining a stored image with the picture.
inline std::uint32_t _GPSET = 0xCC0020;
inline std::uint32_t _GAND = 0x8800C6;
inline std::uint32_t _GOR = 0xEE0086;
inline std::uint32_t _GXOR = 0x660046;
inline std::uint32_t _GPRESET = 0x440328;

// The 16-colour standard palette, 0x00RRGGBB words.
inline constexpr std::array<std::uint32_t, 16> StdPalette = {
    0x000000, 0x0000B0, 0x00B000, 0x008080, 0xB00000, 0x800080, 0xB06000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// Opens the window at (x, y) with a drawing area of width x depth pixels. FALSE when the window
// cannot be opened (the reason is on standard error, and in a message box when a display exists).
// First build: a second call fails with "Graph window was already created". Second build: a call
// on an open window closes it and opens it anew with the new size.
bool Init(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t depth);
// Closes the window. First build: drawing goes on into the picture. Second build: Init opens it again.
void Exit();

// Installs StdPalette (ignored on displays that show 1 colour).
void InitStdPalette();
// Installs the first min(1024, size) words as the colours. 0, or -1 when NumPColor < size (no change).
std::int32_t RemapAllPalette(std::span<const std::uint32_t> palette);

// Rectangle with corners (x1, y1) and (x2, y2). Unfilled: outline of x1..x2-1 by y1..y2-1.
// Filled: no outline, one pixel less (x1..x2-2 by y1..y2-2). Second build: corners are put in order
// first and equal corners draw one pixel.
void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour,
               bool fill);
// Ellipse with centre (x, y) and radii rx, ry (bounding box x-rx..x+rx, right and bottom excluded).
// Second build: rx = 0 or ry = 0 draws the line (x-rx, y-ry)-(x+rx, y+ry).
void Ellipse(std::int32_t x, std::int32_t y, std::int32_t rx, std::int32_t ry, std::uint32_t colour,
             bool fill);
void Disc(std::int32_t x, std::int32_t y, std::int32_t r, std::uint32_t colour);
// Text with the top-left corner of its first cell at (x, y), up to its first 0 and at most 256
// characters, on a box of the background colour while the background is opaque.
void RawOutText(std::int32_t x, std::int32_t y, std::uint32_t colour, std::string_view text);
// 0: the whole drawing area; 2: the text window; other values nothing. Fills with the background colour.
void ClearScreen(std::uint32_t mode);

// Settings. SetBkColor returns the previous background colour.
std::uint32_t SetBkColor(std::uint32_t colour);
void SetBkMix(bool opaque);
void SetLineStyle(std::uint32_t style);
void SetStdFillMask(std::uint32_t pattern);
std::uint32_t GetStdFillMask();
// A user fill pattern: 8 rows, most significant bit leftmost; set bits show the colour, clear bits
// the background colour.
void SetFillMask(const std::array<std::uint8_t, 8>& mask);
// Text window and position in character cells, 1-based; limited to the grid.
void SetTextWindow(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
void SetTextPosition(std::uint32_t column, std::uint32_t row);
// Shows or hides the inverted cell at the text position; returns the previous setting.
bool DisplayCursor(bool on);

#if !GAMEKIT_DIRECT_DRAW
// Stored images are handles owned by the caller; 0 is no image. An unknown handle is ignored.
using Image = std::uint32_t;

void Plot(std::int32_t x, std::int32_t y, std::uint32_t colour);
// Pixels from (x1, y1) up to but not including (x2, y2).
void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour);
void HLine(std::int32_t x1, std::int32_t y, std::int32_t x2, std::uint32_t colour);
// Polygon through n points of px, py; nothing unless 1 <= n <= 100 and both arrays hold n.
// Filled: even-odd rule, no outline. Unfilled: an open polyline, not closed.
void Polygon(std::uint32_t n, std::span<const std::int32_t> px, std::span<const std::int32_t> py,
             std::uint32_t colour, bool fill);
void Circle(std::int32_t x, std::int32_t y, std::int32_t r, std::uint32_t colour);
// Copies columns min(x1,x2)..max(x1,x2)+1 and the like rows (|x2-x1|+2 by |y2-y1|+2 pixels) of the
// picture, coordinates limited to it, into a new stored image. Waits for the copy.
void GetImage(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2, std::uint32_t y2, Image& image);
// Draws the image with its top-left corner at (x, y), combined by mode (_GPSET, _GAND, ...).
void PutImage(std::int32_t x, std::int32_t y, Image image, std::uint32_t mode);
void DelImage(Image image);
#else
// Optional hook: sees every window message, on the window's thread, before the kit handles it.
using HookProcedure = void (*)(const Platform::WindowEvent& message);
void SetHook(HookProcedure hook);
#endif

} // namespace Graph
