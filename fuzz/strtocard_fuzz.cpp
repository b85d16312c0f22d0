// Str.StrToCard on any text and any base: the value must be that of the leading digits (stopping
// before the digit that would pass 32 bits), and OK must mean the whole text was such a number.
#include "gamekit/str.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

struct Expected {
    std::uint32_t value = 0;
    bool ok = false;
};

// Written apart from the reader, straight from its contract: capitals only, base limited to 2..16.
Expected Reference(std::string_view text, std::uint32_t base)
{
    base = std::clamp<std::uint32_t>(base, 2, 16);
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (negative || text.front() == '+'))
        text.remove_prefix(1);
    Expected e;
    std::uint64_t value = 0;
    std::size_t used = 0;
    for (const char ch : text) {
        std::uint32_t digit = 99;
        if (ch >= '0' && ch <= '9')
            digit = static_cast<std::uint32_t>(ch - '0');
        else if (ch >= 'A' && ch <= 'F')
            digit = static_cast<std::uint32_t>(ch - 'A' + 10);
        if (digit >= base || value * base + digit > UINT32_MAX)
            break;
        value = value * base + digit;
        ++used;
    }
    e.value = static_cast<std::uint32_t>(value);
    e.ok = used > 0 && used == text.size() && !negative;
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint32_t base = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    bool ok = false;
    const std::uint32_t value = Str::StrToCard(text, base, ok);
    const Expected e = Reference(text, base);
    if (ok != e.ok || value != e.value)
        std::abort();
    return 0;
}
