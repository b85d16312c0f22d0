// The graph module's drawing commands: the palette, the brushes, and one command carried out on the
// picture.
//
// Sections:
//   State
//   Colours and brushes
//   Carrying out a command
//   Calls of the other parts
#include "gamekit/internal/graph_commands.h"
#include "gamekit/internal/picture.h"

#include "gamekit/internal/startorder.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace Graph::Commands {
namespace {

using Kit::Point;
using Platform::Picture;
using Platform::Rect;

// ---------------------------------------------------------------------------------------------------
// Section: State

constexpr std::uint32_t DEFAULT_COLOURS = 20;

// Settings the drawing side keeps. First build: owned by the drawing thread, except that
// SetFillMask writes the mask while the drawing thread is idle between commands. Second build: the
// game's thread.
struct DrawingState {
    Kit::Raster::PenStyle pen = Kit::Raster::PenStyle::Solid;
    bool userMask = false;
    std::uint32_t stdPattern = 8;
    std::array<std::uint8_t, 8> mask{};
    std::uint32_t bkColour = 0;
    bool opaque = true;
    std::array<std::uint32_t, MAX_PALETTE> palette{};
    std::uint32_t paletteCount = 0;             // 0: no palette installed, the default colours apply.
    std::vector<std::optional<Picture>> images; // Handle h is images[h - 1].
};

struct State {
    DrawingState drawing; // See DrawingState.
    // Written by the game thread while it holds the record, read by the palette command; the
    // handoff's events order every access.
    std::array<std::uint32_t, MAX_PALETTE> paletteBuffer{};
    std::uint32_t paletteBufferCount = 0;
};

State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

} // namespace

Canvas canvas GAMEKIT_STATE_ORDER;

namespace {

// ---------------------------------------------------------------------------------------------------
// Section: Colours and brushes

// Entries 0..19 shown when no palette is installed.
constexpr std::array<std::uint32_t, DEFAULT_COLOURS> DEFAULT_PALETTE = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
    0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// A colour argument is a palette index (a 16-bit one, as palette-relative colours carry);
// indices outside the palette show black.
std::uint32_t Resolve(const DrawingState& d, std::uint32_t index)
{
    index &= 0xFFFF;
    if (d.paletteCount != 0)
        return index < d.paletteCount ? d.palette[index] & 0xFFFFFF : 0;
    return index < DEFAULT_COLOURS ? DEFAULT_PALETTE[index] : 0;
}

Kit::Raster::Brush MakeBrush(const DrawingState& d, std::uint32_t colour, bool forceSolid)
{
    Kit::Raster::Brush b;
    b.colour = Resolve(d, colour);
    b.background = Resolve(d, d.bkColour);
    b.opaque = d.opaque;
    if (forceSolid) {
        b.kind = Kit::Raster::Brush::Kind::Solid;
    } else if (d.userMask) {
        b.kind = Kit::Raster::Brush::Kind::Mask;
        b.mask = d.mask;
    } else if (d.stdPattern <= 5) {
        b.kind = Kit::Raster::Brush::Kind::Hatch;
        b.hatch = static_cast<Kit::Raster::Hatch>(d.stdPattern);
    } else {
        b.kind = Kit::Raster::Brush::Kind::Solid;
    }
    return b;
}

Kit::Raster::PenStyle PenFor(std::uint32_t style)
{
    return style <= 5 ? static_cast<Kit::Raster::PenStyle>(style) : Kit::Raster::PenStyle::Solid;
}

// ---------------------------------------------------------------------------------------------------
// Section: Carrying out a command

Rect DrawRectangle(const GraphCommand& c)
{
    std::int32_t x1 = c.p[0], y1 = c.p[1], x2 = c.p[2], y2 = c.p[3];
    const std::uint32_t colour = static_cast<std::uint32_t>(c.p[4]);
    const bool fill = c.p[5] != 0;
    DrawingState& d = g.drawing;
    if constexpr (DIRECT_DRAW) {
        if (x1 > x2)
            std::swap(x1, x2);
        if (y1 > y2)
            std::swap(y1, y2);
        if (x1 == x2 && y1 == y2)
            return Kit::Raster::Plot(canvas.picture, x1, y1, Resolve(d, colour));
    }
    if (fill)
        return Kit::Raster::RectangleFill(canvas.picture, x1, y1, x2, y2,
                                          MakeBrush(d, colour, c.p[RECT_FORCE_SOLID] != 0));
    return Kit::Raster::RectangleOutline(canvas.picture, x1, y1, x2, y2, Resolve(d, colour), d.pen);
}

Rect DrawEllipse(const GraphCommand& c)
{
    // The command carries centre and radii: the box they span reaches past 32 bits.
    const std::int64_t x = c.p[0], y = c.p[1], rx = c.p[2], ry = c.p[3];
    const std::int64_t left = x - rx, top = y - ry, right = x + rx, bottom = y + ry;
    const std::uint32_t colour = static_cast<std::uint32_t>(c.p[4]);
    DrawingState& d = g.drawing;
    if constexpr (DIRECT_DRAW) {
        if (rx == 0 || ry == 0)
            return Kit::Raster::Line(canvas.picture, left, top, right, bottom, Resolve(d, colour), d.pen,
                                     true);
    }
    if (c.p[5] != 0)
        return Kit::Raster::EllipseFill(canvas.picture, left, top, right, bottom,
                                        MakeBrush(d, colour, false));
    return Kit::Raster::EllipseOutline(canvas.picture, left, top, right, bottom, Resolve(d, colour), d.pen);
}

Rect DrawPolygon(const GraphCommand& c)
{
    const std::uint32_t colour = static_cast<std::uint32_t>(c.p[0]);
    const std::span<const Point> points(c.points.data(), std::min<std::size_t>(c.count, MAX_POLYGON_POINTS));
    DrawingState& d = g.drawing;
    if (c.p[1] != 0)
        return Kit::Raster::PolygonFill(canvas.picture, points, MakeBrush(d, colour, false));
    return Kit::Raster::Polyline(canvas.picture, points, Resolve(d, colour), d.pen);
}

std::uint32_t StoreImage(Picture image)
{
    auto& images = g.drawing.images;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!images[i]) {
            images[i] = std::move(image);
            return static_cast<std::uint32_t>(i + 1);
        }
    }
    images.push_back(std::move(image));
    return static_cast<std::uint32_t>(images.size());
}

const Picture* FindImage(std::uint32_t handle)
{
    auto& images = g.drawing.images;
    if (handle == 0 || handle > images.size() || !images[handle - 1])
        return nullptr;
    return &*images[handle - 1];
}

} // namespace

Rect Execute(GraphCommand& c)
{
    DrawingState& d = g.drawing;
    switch (c.code) {
    case GCMD_GETIMAGE:
        c.result = StoreImage(
            Kit::Raster::CopyImage(canvas.picture, c.p[0], c.p[1], c.p[2] - c.p[0] + 1, c.p[3] - c.p[1] + 1));
        return {};
    case GCMD_LINESTYLE:
        d.pen = PenFor(static_cast<std::uint32_t>(c.p[0]));
        return {};
    case GCMD_STDFILL:
        d.userMask = false;
        d.stdPattern = static_cast<std::uint32_t>(c.p[0]);
        return {};
    case GCMD_PALETTE:
        d.paletteCount = g.paletteBufferCount;
        std::copy_n(g.paletteBuffer.begin(), g.paletteBufferCount, d.palette.begin());
        return {};
    case GCMD_BKCOLOR:
        d.bkColour = static_cast<std::uint32_t>(c.p[0]);
        return {};
    case GCMD_BKMODE:
        d.opaque = c.p[0] == 2;
        return {};
    case GCMD_PLOT:
        return Kit::Raster::Plot(canvas.picture, c.p[0], c.p[1],
                                 Resolve(d, static_cast<std::uint32_t>(c.p[2])));
    case GCMD_RECTANGLE:
        return DrawRectangle(c);
    case GCMD_LINE:
        return Kit::Raster::Line(canvas.picture, c.p[0], c.p[1], c.p[2], c.p[3],
                                 Resolve(d, static_cast<std::uint32_t>(c.p[4])), d.pen, DIRECT_DRAW);
    case GCMD_ELLIPSE:
        return DrawEllipse(c);
    case GCMD_POLYGON:
        return DrawPolygon(c);
    case GCMD_TEXT:
        return Kit::Raster::Text(canvas.picture, c.p[0], c.p[1], std::string_view(c.text.data(), c.count),
                                 Resolve(d, static_cast<std::uint32_t>(c.p[2])), Resolve(d, d.bkColour),
                                 d.opaque);
    case GCMD_INVERT:
        return Kit::Raster::Invert(canvas.picture, c.p[0], c.p[1], c.p[2], c.p[3]);
    case GCMD_PUTIMAGE:
        if (const Picture* image = FindImage(static_cast<std::uint32_t>(c.p[2])))
            return Kit::Raster::PutImage(canvas.picture, c.p[0], c.p[1], *image,
                                         static_cast<std::uint32_t>(c.p[3]));
        return {};
    case GCMD_DELIMAGE:
        if (FindImage(static_cast<std::uint32_t>(c.p[0])) != nullptr)
            g.drawing.images[static_cast<std::uint32_t>(c.p[0]) - 1].reset();
        return {};
    case GCMD_OPENDC:
        NewPicture(c.p[0], c.p[1]);
        return canvas.picture.Bounds();
    default: // No operation of the kit posts the others; codes above the last are ignored.
        return {};
    }
}

// ---------------------------------------------------------------------------------------------------
// Section: Calls of the other parts

// A new picture starts with the default colours.
void NewPicture(std::int32_t width, std::int32_t depth)
{
    g.drawing.paletteCount = 0;
    canvas.picture.Resize(width, depth);
}

void CopyOut(std::vector<Rect>& rects, Picture& copy)
{
    const Picture& picture = canvas.picture;
    for (Rect& r : rects)
        r = Platform::Intersect(r, picture.Bounds());
    std::erase_if(rects, [](const Rect& r) { return r.Empty(); });
    if (copy.width != picture.width || copy.height != picture.height)
        copy.Resize(picture.width, picture.height);
    for (const Rect& r : rects)
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            std::copy(picture.Row(y) + r.left, picture.Row(y) + r.right, copy.Row(y) + r.left);
}

void StagePalette(std::span<const std::uint32_t> palette)
{
    const std::size_t n = std::min(MAX_PALETTE, palette.size());
    std::copy_n(palette.begin(), n, g.paletteBuffer.begin());
    g.paletteBufferCount = static_cast<std::uint32_t>(n);
}

void SetUserMask(const std::array<std::uint8_t, 8>& mask)
{
    g.drawing.userMask = true;
    g.drawing.mask = mask;
}

std::size_t ImageCount()
{
    return static_cast<std::size_t>(std::count_if(g.drawing.images.begin(), g.drawing.images.end(),
                                                  [](const auto& image) { return image.has_value(); }));
}

std::uint32_t ColourCountForBits(std::int32_t bits)
{
    // Shift count modulo 32 in 32-bit arithmetic: a 32-bit display counts as 1 colour.
    if (bits >= 0)
        return 1u << (bits % 32);
    return 1u >> ((-bits) % 32);
}

} // namespace Graph::Commands
