#include "blokaz3d/Util.h"

namespace Util {

std::uint32_t MinCard(std::uint32_t c1, std::uint32_t c2)
{
    return c2 < c1 ? c2 : c1;
}

void StrConcatenateEx(std::span<char> dest, std::uint32_t cDest, std::span<const char> source,
                      std::uint32_t cSource)
{
    if (cDest >= dest.size())
        return;
    const std::uint32_t room = static_cast<std::uint32_t>(dest.size()) - cDest;
    const std::uint32_t n = MinCard(MinCard(room, cSource), static_cast<std::uint32_t>(source.size()));
    for (std::uint32_t i = 0; i < n; ++i)
        dest[cDest + i] = source[i];
}

void StrCpy(std::span<char> dest, std::uint32_t dBegin, std::span<const char> source, std::uint32_t sBegin,
            std::uint32_t length)
{
    for (std::uint64_t i = 0; i < length; ++i) {
        const std::uint64_t d = dBegin + i;
        const std::uint64_t s = sBegin + i;
        if (d >= dest.size() || s >= source.size())
            return;
        dest[d] = source[s];
    }
}

Le4 CardToStrLe(std::uint32_t card)
{
    Le4 bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((card >> (8 * i)) & 0xFF);
    return bytes;
}

std::uint32_t StrLeToCard(const Le4& str)
{
    std::uint32_t card = 0;
    for (std::size_t i = 0; i < str.size(); ++i)
        card |= static_cast<std::uint32_t>(static_cast<unsigned char>(str[i])) << (8 * i);
    return card;
}

} // namespace Util
