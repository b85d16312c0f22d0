#pragma once
// blokaz3d's redraw after a key, set up alike for the native benchmarks and the one in a page.
#include "blokaz3d/Blocks.h"
#include "blokaz3d/GraphField.h"
#include "blokaz3d/GraphFieldHelp.h"
#include "blokaz3d/Score.h"
#include "gamekit/graph.h"

#include <cstdint>

namespace Scene {

// GetImage waits until the drawing thread has drawn everything posted before it.
inline void WaitForDrawing()
{
    Graph::Image image = 0;
    Graph::GetImage(0, 0, 0, 0, image);
    Graph::DelImage(image);
}

// A block of 64 cubes, the most a redraw draws.
inline Blocks::BlockType FullBox()
{
    Blocks::BlockType b{};
    for (auto& plane : b)
        for (auto& column : plane)
            column.fill(true);
    return b;
}

// The pit of 8 x 8 x 12 drawn with its score board, empty or full, until drawn.
inline void SetUpPit(bool fullPit)
{
    GraphField::InitField(8, 8, 12, true);
    if (fullPit)
        for (std::uint32_t x = 0; x < 8; ++x)
            for (std::uint32_t y = 0; y < 8; ++y)
                for (std::uint32_t z = 0; z < 12; ++z)
                    GraphField::Field(x, y, z) = true;
    GraphField::DrawField(true);
    Score::InitScoreBord();
    WaitForDrawing();
}

// The game's redraw after a key, with the block at (2, 2, 8) and the score and the count of blocks
// changed each time, until it is drawn.
inline void RedrawAfterKey(const Blocks::BlockType& block, std::uint32_t& score)
{
    score += 10;
    GraphFieldHelp::Redraw(2, 2, 8, &block, score, score / 10);
    WaitForDrawing();
}

} // namespace Scene
