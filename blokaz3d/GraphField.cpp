#include "blokaz3d/GraphField.h"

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

} // namespace

std::uint32_t CalcXCoord(std::uint32_t x, std::uint32_t z)
{
    return Project(x, z, gDim.x);
}

std::uint32_t CalcYCoord(std::uint32_t y, std::uint32_t z)
{
    return Project(y, z, gDim.y);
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
    for (std::uint32_t z = 0; z < gDim.z; ++z)
        for (const ColumnType& c : gFillOrder)
            if (Field(c.x, c.y, z))
                DrawBlock(c.x, c.y, z, static_cast<ColorEn>(z + 1), BLACK);
    if (bmp != 0)
        Graph::DelImage(bmp);
    bmp = 0;
    Graph::GetImage(10, 10, 510, 510, bmp);
}

void DrawShape(std::int32_t x0, std::int32_t y0, std::int32_t z0, const BlockType& Shape)
{
    for (std::int32_t z = 0; z < 4; ++z)
        for (const ColumnType& c : gFillOrder) {
            const std::int64_t lx = std::int64_t{c.x} - x0;
            const std::int64_t ly = std::int64_t{c.y} - y0;
            const std::int64_t pz = std::int64_t{z0} + z;
            if (lx < 0 || lx >= 4 || ly < 0 || ly >= 4 || pz < 0 || pz >= gDim.z || !Shape[lx][ly][z])
                continue;
            DrawBlock(c.x, c.y, static_cast<std::uint32_t>(pz), LIGHTRED, BRIGHTWHITE);
        }
}

} // namespace GraphField
