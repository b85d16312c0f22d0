#pragma once
// The ten block shapes of the game, each in a 4 x 4 x 4 box, with their weights in the random choice.
#include <array>
#include <cstdint>
#include <initializer_list>

namespace Blocks {

// [x][y][z] of the block's box; TRUE marks an occupied cell.
using BlockType = std::array<std::array<std::array<bool, 4>, 4>, 4>;

struct BlockRc {
    BlockType Shape{};
    std::uint32_t Color = 0; // A ColorEn value.
    std::uint32_t Prob = 0;  // Weight in the random choice.
};

constexpr std::size_t BLOCK_COUNT = 10;
using BlockTable = std::array<BlockRc, BLOCK_COUNT>;

struct Cell {
    std::uint8_t x, y, z;
};

constexpr BlockType MakeShape(std::initializer_list<Cell> cells)
{
    BlockType shape{};
    for (const Cell& c : cells)
        shape[c.x][c.y][c.z] = true;
    return shape;
}

// The block table; every block is LIGHTRED (13) and the weights add up to 30.
constexpr BlockTable InitBlocks()
{
    constexpr std::uint32_t LIGHTRED = 13;
    return {{
        {MakeShape({{1, 1, 0}, {1, 1, 1}, {1, 1, 2}, {1, 1, 3}}), LIGHTRED, 5},
        {MakeShape({{1, 1, 1}, {1, 1, 2}, {1, 2, 1}, {1, 2, 2}, {2, 1, 1}, {2, 1, 2}, {2, 2, 1}, {2, 2, 2}}),
         LIGHTRED, 5},
        {MakeShape({{1, 1, 1}, {1, 1, 2}, {1, 2, 1}, {2, 1, 1}}), LIGHTRED, 5},
        {MakeShape({{1, 1, 1}, {1, 1, 2}, {1, 2, 1}, {2, 0, 2}, {2, 1, 2}}), LIGHTRED, 1},
        {MakeShape({{1, 1, 0}, {1, 2, 0}, {1, 2, 1}, {2, 2, 1}, {2, 2, 2}}), LIGHTRED, 1},
        {MakeShape({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}, {1, 1, 0}, {1, 1, 2}, {2, 1, 0}, {2, 1, 1}, {2, 1, 2}}),
         LIGHTRED, 1},
        {MakeShape({{1, 1, 1}, {1, 1, 2}}), LIGHTRED, 5},
        {MakeShape({{0, 1, 0},
                    {0, 2, 0},
                    {1, 1, 0},
                    {1, 2, 0},
                    {2, 1, 0},
                    {2, 2, 0},
                    {1, 1, 1},
                    {1, 2, 1},
                    {2, 1, 1},
                    {2, 2, 1},
                    {2, 1, 2},
                    {2, 2, 2}}),
         LIGHTRED, 1},
        {MakeShape({{1, 1, 1}, {1, 1, 2}, {2, 1, 1}}), LIGHTRED, 3},
        {MakeShape({{0, 1, 1}, {1, 1, 1}, {1, 1, 2}, {1, 2, 1}, {2, 1, 1}}), LIGHTRED, 3},
    }};
}

// Filled before any code runs and never changed.
inline constexpr BlockTable Block = InitBlocks();

// The block chosen for r (0 <= r < the sum of the weights): the first block gets one value of r more
// than its weight and the last one less, as the game has always chosen.
std::uint32_t ChooseBlock(const BlockTable& table, std::uint32_t r);

} // namespace Blocks
