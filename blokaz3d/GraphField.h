#pragma once
// The pit's cells and its drawing: a one-point perspective seen from above the pit's centre, each
// layer deeper 0.91 times the size of the one above it. The pit without the falling block is kept as
// a stored image, so that a redraw after a key is one paste plus the block's cubes.
#include "blokaz3d/Bitmap.h"
#include "blokaz3d/Blocks.h"
#include "gamekit/graph.h"

#include <cstdint>
#include <vector>

namespace GraphField {

struct Dim3Card {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t z = 0;
};

// Pit size; all zero when no pit exists.
inline Dim3Card gDim{};

// The pit cells, [x][y][z] with 0 <= x < gDim.x and so on; TRUE marks a cell of a fixed block.
struct FieldCells {
    std::vector<std::uint8_t> cells;
    std::uint8_t& operator()(std::uint32_t x, std::uint32_t y, std::uint32_t z)
    {
        return cells[(static_cast<std::size_t>(x) * gDim.y + y) * gDim.z + z];
    }
};
inline FieldCells Field;

// Draw every cell line (the game) or only the pit's outline.
inline bool gSubGrid = false;

struct ColumnType {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};
// The pit's columns in drawing order, farthest from the centre axis first.
inline std::vector<ColumnType> gFillOrder;

// The stored picture of the pit area; 0 when none.
inline Graph::Image bmp = 0;

// Scratch entry of the drawing order: r is the column's squared distance from the centre axis.
struct rType {
    std::uint32_t r = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

// An empty pit of width x height x depth cells and its drawing order.
void InitField(std::uint32_t width, std::uint32_t height, std::uint32_t depth, bool SG);
// Frees the pit, the drawing order and the stored image.
void DestroyField();
// Marks the block's cells as filled; the caller has checked the place with PositionAllowed.
void AddShape(std::int32_t x0, std::int32_t y0, std::int32_t z0, const Blocks::BlockType& Shape);
// Renew FALSE with a stored image: pastes it back. Otherwise draws the pit anew and stores it.
void DrawField(bool Renew);
// The falling block's cubes over the pit, outside in and bottom up like the fixed ones.
void DrawShape(std::int32_t x0, std::int32_t y0, std::int32_t z0, const Blocks::BlockType& Shape);
void ClearField();
void DrawGrid();
// Projection of a grid point at height z (0 .. gDim.z, the rim) to window pixels.
std::uint32_t CalcXCoord(std::uint32_t x, std::uint32_t z);
std::uint32_t CalcYCoord(std::uint32_t y, std::uint32_t z);
// One cube in cell (x, y, z): its four side faces, upright edges and top.
void DrawBlock(std::uint32_t x, std::uint32_t y, std::uint32_t z, Bitmap::ColorEn FillC,
               Bitmap::ColorEn LineC);
// Quicksort of list[begin .. end] by ascending r.
void SortR(std::vector<rType>& list, std::int32_t begin, std::int32_t end);

} // namespace GraphField
