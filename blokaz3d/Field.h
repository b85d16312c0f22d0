#pragma once
// The rules of the pit: may a block stand at a place, quarter turns of a block in its box, and the
// removal of full horizontal planes. The pit itself is GraphField's (created, filled and drawn there).
#include "blokaz3d/Blocks.h"

#include <array>
#include <cstdint>

namespace Field {

enum RichtingEn : std::uint8_t { Wz = 0, Twz = 1 };

using VlakType = std::array<std::array<bool, 4>, 4>;

// TRUE when every occupied cell of Block, placed at (x0, y0, z0), lies inside the pit (also below its
// top) and on a free cell. Negative positions are valid input.
bool PositionAllowed(std::int32_t x0, std::int32_t y0, std::int32_t z0, const Blocks::BlockType& Block);
// Quarter turns about the centre of the box, in place; the other direction undoes one exactly.
void RotatieX(Blocks::BlockType* Block, RichtingEn richt);
void RotatieY(Blocks::BlockType* Block, RichtingEn richt);
void RotatieZ(Blocks::BlockType* Block, RichtingEn richt);
// Moves every plane above zverwijderen down one layer and clears the top one.
void VerwijderLaag(std::uint32_t zverwijderen);
// Removes every full horizontal plane; returns how many.
std::uint32_t VerwijderVlakken();

} // namespace Field
