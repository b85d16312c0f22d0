#pragma once
// Whole numbers as plain decimal texts.
#include <cstdint>
#include <span>

namespace WholeStr {

// The decimal digits of n, ended by 0 when there is room. A too short s keeps the leading digits.
void CardToStr(std::uint32_t n, std::span<char> s);

} // namespace WholeStr
