#include "blokaz3d/Field.h"

#include "blokaz3d/GraphField.h"

using Blocks::BlockType;
using GraphField::gDim;

namespace Field {
namespace {

// Copies each slice across the axis, then writes it back turned; at(b, s, u, v) is the cell (u, v)
// of slice s, and from(u, v) the cell of the copy that lands there.
template <typename At, typename From> void TurnSlices(BlockType& b, At at, From from)
{
    for (int s = 0; s < 4; ++s) {
        VlakType copy{};
        for (int u = 0; u < 4; ++u)
            for (int v = 0; v < 4; ++v)
                copy[u][v] = at(b, s, u, v);
        for (int u = 0; u < 4; ++u)
            for (int v = 0; v < 4; ++v) {
                const auto [fu, fv] = from(u, v);
                at(b, s, u, v) = copy[fu][fv];
            }
    }
}

struct Pair {
    int u, v;
};

// new(u, v) = old(3 - v, u) for Wz, old(v, 3 - u) for Twz.
Pair FromCell(RichtingEn richt, int u, int v)
{
    return richt == Wz ? Pair{3 - v, u} : Pair{v, 3 - u};
}

} // namespace

bool PositionAllowed(std::int32_t x0, std::int32_t y0, std::int32_t z0, const BlockType& Block)
{
    for (std::int64_t x = 0; x < 4; ++x)
        for (std::int64_t y = 0; y < 4; ++y)
            for (std::int64_t z = 0; z < 4; ++z) {
                if (!Block[x][y][z])
                    continue;
                const std::int64_t px = x0 + x;
                const std::int64_t py = y0 + y;
                const std::int64_t pz = z0 + z;
                if (px < 0 || py < 0 || pz < 0 || px >= gDim.x || py >= gDim.y || pz >= gDim.z)
                    return false;
                if (GraphField::Field(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py),
                                      static_cast<std::uint32_t>(pz)))
                    return false;
            }
    return true;
}

void RotatieX(BlockType* Block, RichtingEn richt)
{
    // Slice cells are (y, z).
    TurnSlices(
        *Block, [](BlockType& b, int s, int u, int v) -> bool& { return b[s][u][v]; },
        [richt](int u, int v) { return FromCell(richt, u, v); });
}

void RotatieY(BlockType* Block, RichtingEn richt)
{
    // Slice cells are (x, z).
    TurnSlices(
        *Block, [](BlockType& b, int s, int u, int v) -> bool& { return b[u][s][v]; },
        [richt](int u, int v) { return FromCell(richt, u, v); });
}

void RotatieZ(BlockType* Block, RichtingEn richt)
{
    // Slice cells are (x, y).
    TurnSlices(
        *Block, [](BlockType& b, int s, int u, int v) -> bool& { return b[u][v][s]; },
        [richt](int u, int v) { return FromCell(richt, u, v); });
}

void VerwijderLaag(std::uint32_t zverwijderen)
{
    if (gDim.z == 0)
        return;
    for (std::uint32_t z = zverwijderen; z + 1 < gDim.z; ++z)
        for (std::uint32_t x = 0; x < gDim.x; ++x)
            for (std::uint32_t y = 0; y < gDim.y; ++y)
                GraphField::Field(x, y, z) = GraphField::Field(x, y, z + 1);
    for (std::uint32_t x = 0; x < gDim.x; ++x)
        for (std::uint32_t y = 0; y < gDim.y; ++y)
            GraphField::Field(x, y, gDim.z - 1) = false;
}

std::uint32_t VerwijderVlakken()
{
    std::uint32_t teller = 0;
    for (std::uint32_t z = gDim.z; z-- > 0;) {
        bool full = true;
        for (std::uint32_t x = 0; x < gDim.x && full; ++x)
            for (std::uint32_t y = 0; y < gDim.y && full; ++y)
                full = GraphField::Field(x, y, z);
        if (full) {
            VerwijderLaag(z);
            ++teller;
        }
    }
    return teller;
}

} // namespace Field
