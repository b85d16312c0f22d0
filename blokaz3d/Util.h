#pragma once
// Small helpers of the high-score file: the smaller of two numbers, character-array copies, and a
// CARDINAL as four little-endian bytes.
#include <array>
#include <cstdint>
#include <span>

namespace Util {

using Le4 = std::array<char, 4>; // Least significant byte first.

// The smaller of the two; c1 when they are equal.
std::uint32_t MinCard(std::uint32_t c1, std::uint32_t c2);
// Copies MinCard(dest.size() - cDest, cSource) characters of source into dest from cDest on. Never
// writes outside dest nor reads outside source: a copy that would is cut short.
void StrConcatenateEx(std::span<char> dest, std::uint32_t cDest, std::span<const char> source,
                      std::uint32_t cSource);
// dest[dBegin + i] := source[sBegin + i] for i < length, cut short at the end of either array.
void StrCpy(std::span<char> dest, std::uint32_t dBegin, std::span<const char> source, std::uint32_t sBegin,
            std::uint32_t length);
Le4 CardToStrLe(std::uint32_t card);
std::uint32_t StrLeToCard(const Le4& str);

} // namespace Util
