#include "gamekit/wholestr.h"

#include <algorithm>
#include <array>

namespace WholeStr {

void CardToStr(std::uint32_t n, std::span<char> s)
{
    std::array<char, 10> reversed{}; // 4294967295 has ten digits.
    std::size_t count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    const std::size_t kept = std::min(count, s.size());
    for (std::size_t i = 0; i < kept; ++i)
        s[i] = reversed[count - 1 - i];
    if (kept < s.size())
        s[kept] = '\0';
}

} // namespace WholeStr
