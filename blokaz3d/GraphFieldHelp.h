#pragma once
// Two flat help views beside the pit that show where the falling block is: seen along y (x across,
// the top layer in the first row) and seen from above (x across, y downwards).
#include "blokaz3d/Blocks.h"

#include <cstdint>
#include <vector>

namespace GraphFieldHelp {

// nx x ny cells, [i][j] at i * ny + j.
struct PlaneType {
    std::uint32_t nx = 0;
    std::uint32_t ny = 0;
    std::vector<std::uint8_t> cells;
};

void DrawSideView(std::int32_t x0, std::int32_t y0, std::int32_t z0, const Blocks::BlockType& Block);
void DrawTopView(std::int32_t x0, std::int32_t y0, std::int32_t z0, const Blocks::BlockType& Block);
// One view of w x h pixels at (x0, y0): a grid of nx x ny cells, the set ones filled.
void DrawPlane(std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h, std::uint32_t nx,
               std::uint32_t ny, const PlaneType* Plane);
// What the game loop draws after each message it carries out: with a falling block, the pit put back,
// the block at (x0, y0, z0) and the two views of it; then the score board's score and count of blocks.
// The benchmarks call it too, so that they time the game's own redraw.
void Redraw(std::int32_t x0, std::int32_t y0, std::int32_t z0, const Blocks::BlockType* Block,
            std::uint32_t score, std::uint32_t cubesPlayed);

} // namespace GraphFieldHelp
