#pragma once
// The graph module's picture as a recording notes it.
#include <cstdint>

namespace Graph {

// Kit::Recording::PictureDigest of the picture once every command posted so far has been drawn; 0 while
// there is none. Game thread, or at the program's end.
std::uint64_t PictureDigest();

} // namespace Graph
