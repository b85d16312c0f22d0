#include "blokaz3d/GraphField.h"

#include <algorithm>
#include <array>
#include <cmath>

using Bitmap::BLACK;
using Bitmap::BRIGHTWHITE;
using Bitmap::ColorEn;
using Bitmap::LIGHTRED;
using Bitmap::WHITE;
using Blocks::BlockType;

namespace GraphField {
namespace {

constexpr double PIT_SIZE = 500.0; // The rim square, in pixels.
constexpr double PIT_LEFT = 10.0;  // Its top-left corner, on both axes.
constexpr double SHRINK = 0.91;    // One layer deeper.

// Side of the square at height z.
float LayerSize(std::uint32_t z)
{
    return static_cast<float>(PIT_SIZE * std::pow(SHRINK, static_cast<int>(gDim.z) - static_cast<int>(z)));
}

std::uint32_t Project(std::uint32_t a, std::uint32_t z, std::uint32_t cells)
{
    const float size = LayerSize(z);
    const float cell = size / static_cast<float>(cells);
    return static_cast<std::uint32_t>(PIT_LEFT + (PIT_SIZE - size) / 2.0 + a * static_cast<double>(cell));
}

// Every grid point's projection, worked out once for the pit: each costs a power, and a full render
// asks for thousands. Index z * (cells + 1) + a.
std::vector<std::uint32_t> gProjectedX;
std::vector<std::uint32_t> gProjectedY;

std::vector<std::uint32_t> ProjectAll(std::uint32_t cells, std::uint32_t depth)
{
    std::vector<std::uint32_t> table;
    table.reserve(static_cast<std::size_t>(cells + 1) * (depth + 1));
    for (std::uint32_t z = 0; z <= depth; ++z)
        for (std::uint32_t a = 0; a <= cells; ++a)
            table.push_back(Project(a, z, cells));
    return table;
}

std::uint32_t Projected(const std::vector<std::uint32_t>& table, std::uint32_t a, std::uint32_t z,
                        std::uint32_t cells)
{
    if (a <= cells && z <= gDim.z && !table.empty())
        return table[static_cast<std::size_t>(z) * (cells + 1) + a];
    return Project(a, z, cells);
}

std::int32_t X(std::uint32_t a, std::uint32_t c)
{
    return static_cast<std::int32_t>(CalcXCoord(a, c));
}

std::int32_t Y(std::uint32_t b, std::uint32_t c)
{
    return static_cast<std::int32_t>(CalcYCoord(b, c));
}

void Quad(std::array<std::int32_t, 4> px, std::array<std::int32_t, 4> py, ColorEn colour, bool fill)
{
    Graph::Polygon(4, px, py, colour, fill);
}

// The neighbouring cell towards the centre axis: +1, -1, or 0 for the middle cell of an odd count.
std::int32_t Inward(std::uint32_t a, std::uint32_t n)
{
    if (2 * (a + 1) <= n)
        return 1;
    if (2 * a >= n)
        return -1;
    return 0;
}

// Whether the cube in cell (x, y, z) is painted over entirely by cubes drawn after it, so that drawing
// it would change nothing: in a well-filled pit most cubes are, and leaving them out keeps a full
// render well within the game's loop. Seen from above the axis, a cube lies within the squares one
// layer up of its own column and of the columns next to it towards the axis. Each such square is
// painted later by the top face of the cube in that column in this layer (columns nearer the axis come
// later), or by the cube standing on it (higher layers come later). The faces of a cube standing on a
// square may leave a pixel or two of the square's edge unpainted next to two of its corners; the cubes
// beside it towards the axis cover those. filled(a, b, c) tells whether a cube is drawn in (a, b, c).
template <typename Filled> bool Hidden(std::uint32_t x, std::uint32_t y, std::uint32_t z, Filled filled)
{
    const auto inwardX = [](std::uint32_t a) { return a + static_cast<std::uint32_t>(Inward(a, gDim.x)); };
    const auto inwardY = [](std::uint32_t b) { return b + static_cast<std::uint32_t>(Inward(b, gDim.y)); };
    const std::uint32_t x2 = inwardX(x);
    const std::uint32_t y2 = inwardY(y);
    // Every point DrawBlock uses must lie within the covering squares; the perspective keeps them so
    // for any pit the game has, but a check costs less than a wrong picture.
    const std::int32_t xl = X(x, z), xr = X(x + 1, z), yn = Y(y, z), yf = Y(y + 1, z);
    if (std::min(xl, X(x, z + 1)) < X(std::min(x, x2), z + 1) ||
        std::max({xr, xl + 1, X(x + 1, z + 1)}) > X(std::max(x, x2) + 1, z + 1) ||
        std::min(yn, Y(y, z + 1)) < Y(std::min(y, y2), z + 1) ||
        std::max({yf, yn + 1, Y(y + 1, z + 1)}) > Y(std::max(y, y2) + 1, z + 1))
        return false;
    const std::uint32_t up = z + 1;
    const auto standsOn = [&](std::uint32_t a, std::uint32_t b) {
        return up < gDim.z && filled(a, b, up) && filled(inwardX(a), b, up) && filled(a, inwardY(b), up);
    };
    const std::array<ColumnType, 4> cover = {{{x, y}, {x2, y}, {x, y2}, {x2, y2}}};
    for (const ColumnType& c : cover) {
        const bool nearer = (c.x != x || c.y != y) && filled(c.x, c.y, z);
        if (!nearer && !standsOn(c.x, c.y))
            return false;
    }
    return true;
}

} // namespace

std::uint32_t CalcXCoord(std::uint32_t x, std::uint32_t z)
{
    return Projected(gProjectedX, x, z, gDim.x);
}

std::uint32_t CalcYCoord(std::uint32_t y, std::uint32_t z)
{
    return Projected(gProjectedY, y, z, gDim.y);
}

void SortR(std::vector<rType>& list, std::int32_t begin, std::int32_t end)
{
    const std::uint32_t pivot = list[static_cast<std::size_t>(begin + (end - begin) / 4)].r;
    std::int32_t i = begin;
    std::int32_t j = end;
    do {
        while (list[static_cast<std::size_t>(i)].r < pivot)
            ++i;
        while (pivot < list[static_cast<std::size_t>(j)].r)
            --j;
        if (i <= j) {
            std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (begin < j)
        SortR(list, begin, j);
    if (i < end)
        SortR(list, i, end);
}

void InitField(std::uint32_t width, std::uint32_t height, std::uint32_t depth, bool SG)
{
    gDim = {width, height, depth};
    gProjectedX = ProjectAll(width, depth);
    gProjectedY = ProjectAll(height, depth);
    gSubGrid = SG;
    Field.cells.assign(static_cast<std::size_t>(width) * height * depth, 0);

    // Entries 1 .. n; entry 0 is unused so that the numbering stays that of the sort.
    const std::uint32_t n = width * height;
    std::vector<rType> list(n + 1);
    std::uint32_t k = 1;
    for (std::uint32_t x = 0; x < width; ++x)
        for (std::uint32_t y = 0; y < height; ++y) {
            const double dx = x - (width - 1) / 2.0;
            const double dy = y - (height - 1) / 2.0;
            list[k++] = {static_cast<std::uint32_t>(dx * dx + dy * dy), x, y};
        }
    if (n > 1)
        SortR(list, 1, static_cast<std::int32_t>(n));
    gFillOrder.assign(n, {});
    for (std::uint32_t i = 0; i < n; ++i)
        gFillOrder[i] = {list[n - i].x, list[n - i].y};
}

void DestroyField()
{
    Field.cells.clear();
    Field.cells.shrink_to_fit();
    gFillOrder.clear();
    if (bmp != 0)
        Graph::DelImage(bmp);
    bmp = 0;
    gDim = {};
    gProjectedX.clear();
    gProjectedY.clear();
}

void AddShape(std::int32_t x0, std::int32_t y0, std::int32_t z0, const BlockType& Shape)
{
    for (std::int32_t x = 0; x < 4; ++x)
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t z = 0; z < 4; ++z) {
                if (!Shape[x][y][z])
                    continue;
                const std::int64_t px = std::int64_t{x0} + x;
                const std::int64_t py = std::int64_t{y0} + y;
                const std::int64_t pz = std::int64_t{z0} + z;
                // Never outside the pit, even if a caller forgot to check the place.
                if (px >= 0 && py >= 0 && pz >= 0 && px < gDim.x && py < gDim.y && pz < gDim.z)
                    Field(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py),
                          static_cast<std::uint32_t>(pz)) = true;
            }
}

void ClearField()
{
    Graph::Rectangle(10, 10, 511, 511, BLACK, true);
}

void DrawGrid()
{
    const std::uint32_t nx = gDim.x;
    const std::uint32_t ny = gDim.y;
    const std::uint32_t nz = gDim.z;
    for (std::uint32_t z = 0; z <= nz; ++z)
        if (gSubGrid || z == 0 || z == nz)
            Graph::Rectangle(X(0, z), Y(0, z), X(nx, z) + 1, Y(ny, z) + 1, WHITE, false);
    const std::array<ColumnType, 4> corners = {{{0, 0}, {nx, 0}, {nx, ny}, {0, ny}}};
    for (const ColumnType& c : corners)
        Graph::Line(X(c.x, nz), Y(c.y, nz), X(c.x, 0), Y(c.y, 0), WHITE);
    if (!gSubGrid)
        return;
    for (std::uint32_t i = 1; i < nx; ++i) {
        Graph::Line(X(i, nz), Y(0, nz), X(i, 0), Y(0, 0), WHITE);
        Graph::Line(X(i, 0), Y(0, 0), X(i, 0), Y(ny, 0), WHITE);
        Graph::Line(X(i, 0), Y(ny, 0), X(i, nz), Y(ny, nz), WHITE);
    }
    for (std::uint32_t j = 1; j < ny; ++j) {
        Graph::Line(X(0, nz), Y(j, nz), X(0, 0), Y(j, 0), WHITE);
        Graph::Line(X(0, 0), Y(j, 0), X(nx, 0), Y(j, 0), WHITE);
        Graph::Line(X(nx, 0), Y(j, 0), X(nx, nz), Y(j, nz), WHITE);
    }
}

void DrawBlock(std::uint32_t x, std::uint32_t y, std::uint32_t z, ColorEn FillC, ColorEn LineC)
{
    const std::int32_t xl = X(x, z), xr = X(x + 1, z), xlt = X(x, z + 1), xrt = X(x + 1, z + 1);
    const std::int32_t yn = Y(y, z), yf = Y(y + 1, z), ynt = Y(y, z + 1), yft = Y(y + 1, z + 1);
    // The +1 on the lower corners of the -y and -x faces and of two edges are part of the picture.
    Quad({xlt, xl, xr, xrt}, {ynt, yn + 1, yn, ynt}, FillC, true);
    Quad({xrt, xr, xr, xrt}, {ynt, yn, yf, yft}, FillC, true);
    Quad({xrt, xr, xl, xlt}, {yft, yf, yf, yft}, FillC, true);
    Quad({xlt, xl + 1, xl + 1, xlt}, {yft, yf, yn, ynt}, FillC, true);
    Graph::Line(xlt, yft, xl + 1, yf, LineC);
    Graph::Line(xlt, ynt, xl + 1, yn, LineC);
    Graph::Line(xrt, ynt, xr, yn, LineC);
    Graph::Line(xrt, yft, xr, yf, LineC);
    Quad({xlt, xrt, xrt, xlt}, {ynt, ynt, yft, yft}, FillC, true);
    Quad({xlt, xrt, xrt, xlt}, {ynt, ynt, yft, yft}, LineC, false);
    Graph::Line(xlt, yft, xlt, ynt, LineC);
}

void DrawField(bool Renew)
{
    if (!Renew && bmp != 0) {
        Graph::PutImage(10, 10, bmp, Graph::_GPSET);
        return;
    }
    ClearField();
    DrawGrid();
    const auto filled = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return Field(x, y, z) != 0; };
    for (std::uint32_t z = 0; z < gDim.z; ++z)
        for (const ColumnType& c : gFillOrder)
            if (Field(c.x, c.y, z) && !Hidden(c.x, c.y, z, filled))
                DrawBlock(c.x, c.y, z, static_cast<ColorEn>(z + 1), BLACK);
    if (bmp != 0)
        Graph::DelImage(bmp);
    bmp = 0;
    Graph::GetImage(10, 10, 510, 510, bmp);
}

void DrawShape(std::int32_t x0, std::int32_t y0, std::int32_t z0, const BlockType& Shape)
{
    // Pit cells, so within the pit; only the block's own cubes cover one another.
    const auto filled = [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        const std::int64_t lx = std::int64_t{x} - x0;
        const std::int64_t ly = std::int64_t{y} - y0;
        const std::int64_t lz = std::int64_t{z} - z0;
        return lx >= 0 && lx < 4 && ly >= 0 && ly < 4 && lz >= 0 && lz < 4 && Shape[lx][ly][lz];
    };
    for (std::int32_t z = 0; z < 4; ++z)
        for (const ColumnType& c : gFillOrder) {
            const std::int64_t pz = std::int64_t{z0} + z;
            if (pz < 0 || pz >= gDim.z || !filled(c.x, c.y, static_cast<std::uint32_t>(pz)))
                continue;
            if (!Hidden(c.x, c.y, static_cast<std::uint32_t>(pz), filled))
                DrawBlock(c.x, c.y, static_cast<std::uint32_t>(pz), LIGHTRED, BRIGHTWHITE);
        }
}

} // namespace GraphField
