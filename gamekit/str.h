#pragma once
// Numbers as texts and back. A text is a fixed array of char: one shorter than its array ends with
// 0, a full one has no terminator. An input text ends at its first 0 or at its end.
#include <cstdint>
#include <span>
#include <string_view>

namespace Str {

// n in base (limited to 2..16; digits 0-9 and capital A-F). ok is FALSE when s is too short; s
// then holds the least significant digits that fitted, most significant first.
void CardToStr(std::uint32_t n, std::span<char> s, std::uint32_t base, bool& ok);
// i in base, with "-" in front when negative. For a negative i that fills s with its digits, ok
// is FALSE and the "-" pushes the last digit out.
void IntToStr(std::int32_t i, std::span<char> s, std::uint32_t base, bool& ok);
// The number in s: an optional "+" or "-", then digits of base (limited to 2..16; capitals only).
// Returns the value of the digits before the first character that is not one, or before the digit
// that would pass 32 bits. ok is TRUE only when there is at least one digit, every character after
// the sign is a digit, the value fits and the sign is not "-".
std::uint32_t StrToCard(std::string_view s, std::uint32_t base, bool& ok);
// r rounded to place digits after the decimal point (halves away from zero), as "-12.50"; place
// 0 gives the rounded whole number without a point. A result that rounds to zero has no "-". ok is
// TRUE when the whole text fitted in s (s keeps its start otherwise), and FALSE for an infinity or
// a NaN, which are written as "inf", "-inf" or "nan".
void FixRealToStr(double r, std::uint32_t place, std::span<char> s, bool& ok);

} // namespace Str
