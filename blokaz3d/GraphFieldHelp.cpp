#include "blokaz3d/GraphFieldHelp.h"

#include "blokaz3d/Bitmap.h"
#include "blokaz3d/GraphField.h"
#include "blokaz3d/Score.h"
#include "gamekit/graph.h"

using Bitmap::BLACK;
using Bitmap::LIGHTRED;
using Bitmap::WHITE;
using Blocks::BlockType;
using GraphField::DrawField;
using GraphField::DrawShape;
using GraphField::gDim;
using Score::ScoreBord;

namespace GraphFieldHelp {
namespace {

// Sets cell (i, j) when it lies in the plane; a block outside the pit leaves no trace.
void Set(PlaneType& plane, std::int64_t i, std::int64_t j)
{
    if (i >= 0 && j >= 0 && i < plane.nx && j < plane.ny)
        plane.cells[static_cast<std::size_t>(i * plane.ny + j)] = 1;
}

PlaneType MakePlane(std::uint32_t nx, std::uint32_t ny)
{
    return {nx, ny, std::vector<std::uint8_t>(static_cast<std::size_t>(nx) * ny, 0)};
}

std::int32_t I(std::uint32_t v)
{
    return static_cast<std::int32_t>(v);
}

} // namespace

void DrawSideView(std::int32_t x0, std::int32_t y0, std::int32_t z0, const BlockType& Block)
{
    (void)y0;
    PlaneType plane = MakePlane(gDim.x, gDim.z);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            for (int z = 0; z < 4; ++z)
                if (Block[x][y][z])
                    Set(plane, std::int64_t{x0} + x, std::int64_t{gDim.z} - 1 - (std::int64_t{z0} + z));
    DrawPlane(520, 100, 160, 240, gDim.x, gDim.z, &plane);
}

void DrawTopView(std::int32_t x0, std::int32_t y0, std::int32_t z0, const BlockType& Block)
{
    (void)z0;
    PlaneType plane = MakePlane(gDim.x, gDim.y);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            for (int z = 0; z < 4; ++z)
                if (Block[x][y][z])
                    Set(plane, std::int64_t{x0} + x, std::int64_t{y0} + y);
    DrawPlane(520, 350, 160, 160, gDim.x, gDim.y, &plane);
}

void DrawPlane(std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h, std::uint32_t nx,
               std::uint32_t ny, const PlaneType* Plane)
{
    if (nx == 0 || ny == 0)
        return;
    const std::uint32_t cw = w / nx;
    const std::uint32_t ch = h / ny;
    Graph::Rectangle(I(x0), I(y0), I(x0 + w + 1), I(y0 + h + 1), BLACK, true);
    Graph::Line(I(x0), I(y0), I(x0), I(y0 + ny * ch), WHITE);
    Graph::Line(I(x0 + w), I(y0), I(x0 + w), I(y0 + ny * ch), WHITE);
    for (std::uint32_t i = 0; i <= nx; ++i)
        Graph::Line(I(x0 + i * cw), I(y0), I(x0 + i * cw), I(y0 + h), WHITE);
    for (std::uint32_t j = 0; j <= ny; ++j)
        Graph::Line(I(x0), I(y0 + j * ch), I(x0 + w), I(y0 + j * ch), WHITE);
    for (std::uint32_t i = 0; i < nx && i < Plane->nx; ++i)
        for (std::uint32_t j = 0; j < ny && j < Plane->ny; ++j)
            if (Plane->cells[static_cast<std::size_t>(i) * Plane->ny + j])
                Graph::Rectangle(I(x0 + i * cw + 1), I(y0 + j * ch + 1), I(x0 + (i + 1) * cw + 1),
                                 I(y0 + (j + 1) * ch + 1), LIGHTRED, true);
}

void Redraw(std::int32_t x0, std::int32_t y0, std::int32_t z0, const BlockType* Block, std::uint32_t score,
            std::uint32_t cubesPlayed)
{
    if (Block != nullptr) {
        DrawField(false);
        DrawShape(x0, y0, z0, *Block);
        DrawSideView(x0, y0, z0, *Block);
        DrawTopView(x0, y0, z0, *Block);
    }
    ScoreBord(Score::SCORE_ACT, "", score);
    ScoreBord(Score::CUBES_PLAYED_ACT, "", cubesPlayed);
}

} // namespace GraphFieldHelp
