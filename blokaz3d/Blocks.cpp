#include "blokaz3d/Blocks.h"

namespace Blocks {

std::uint32_t ChooseBlock(const BlockTable& table, std::uint32_t r)
{
    std::uint32_t i = 0;
    while (i + 1 < table.size() && table[i].Prob < r) {
        r -= table[i].Prob;
        ++i;
    }
    return i;
}

} // namespace Blocks
