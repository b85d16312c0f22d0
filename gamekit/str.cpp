#include "gamekit/str.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace Str {
namespace {

constexpr std::string_view DIGITS = "0123456789ABCDEF";
constexpr std::uint32_t MIN_BASE = 2;
constexpr std::uint32_t MAX_BASE = 16;
// Every double has at most 1074 digits after the point, so this many give its exact value.
constexpr int EXACT_FRACTION_DIGITS = 1100;

std::uint32_t LimitBase(std::uint32_t base)
{
    return std::clamp(base, MIN_BASE, MAX_BASE);
}

std::string_view UpToZero(std::string_view s)
{
    return s.substr(0, std::min(s.find('\0'), s.size()));
}

std::size_t TextLength(std::span<const char> s)
{
    return UpToZero(std::string_view(s.data(), s.size())).size();
}

// Copies text into s, as much as fits, and ends it with 0 when there is room; TRUE when all fitted.
bool PutText(std::string_view text, std::span<char> s)
{
    const std::size_t length = std::min(text.size(), s.size());
    std::copy_n(text.begin(), length, s.begin());
    if (length < s.size())
        s[length] = '\0';
    return length == text.size();
}

int DigitValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// Adds one to the last digit of a decimal digit string, carrying to the left; a carry out of the
// first digit puts a new "1" in front.
void IncrementDigits(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

void CardToStr(std::uint32_t n, std::span<char> s, std::uint32_t base, bool& ok)
{
    base = LimitBase(base);
    std::array<char, 32> reversed{}; // Least significant digit first; base 2 needs 32.
    std::size_t count = 0;
    do {
        reversed[count++] = DIGITS[n % base];
        n /= base;
    } while (n != 0);
    const std::size_t kept = std::min(count, s.size());
    for (std::size_t i = 0; i < kept; ++i)
        s[i] = reversed[kept - 1 - i];
    if (kept < s.size())
        s[kept] = '\0';
    ok = kept == count;
}

void IntToStr(std::int32_t i, std::span<char> s, std::uint32_t base, bool& ok)
{
    // Negating in unsigned arithmetic keeps the most negative value exact.
    const std::uint32_t magnitude =
        i < 0 ? 0u - static_cast<std::uint32_t>(i) : static_cast<std::uint32_t>(i);
    CardToStr(magnitude, s, base, ok);
    if (i >= 0 || s.empty())
        return;
    const std::size_t digits = TextLength(s);
    if (digits == s.size())
        ok = false;
    const std::size_t length = std::min(digits + 1, s.size());
    std::copy_backward(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(length - 1),
                       s.begin() + static_cast<std::ptrdiff_t>(length));
    s[0] = '-';
    if (length < s.size())
        s[length] = '\0';
}

std::uint32_t StrToCard(std::string_view s, std::uint32_t base, bool& ok)
{
    base = LimitBase(base);
    std::string_view text = UpToZero(s);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || negative))
        text.remove_prefix(1);
    std::uint64_t value = 0;
    std::size_t used = 0;
    for (const char ch : text) {
        const int digit = DigitValue(ch);
        if (digit < 0 || static_cast<std::uint32_t>(digit) >= base)
            break;
        const std::uint64_t next = value * base + static_cast<std::uint64_t>(digit);
        if (next > UINT32_MAX)
            break;
        value = next;
        ++used;
    }
    ok = used > 0 && used == text.size() && !negative;
    return static_cast<std::uint32_t>(value);
}

void FixRealToStr(double r, std::uint32_t place, std::span<char> s, bool& ok)
{
    if (!std::isfinite(r)) {
        PutText(std::isnan(r) ? "nan" : (r < 0 ? "-inf" : "inf"), s);
        ok = false;
        return;
    }
    // The exact decimal value of |r|, rounded here by hand so that halves go away from zero.
    std::array<char, 320 + EXACT_FRACTION_DIGITS> exact{};
    const int written =
        std::snprintf(exact.data(), exact.size(), "%.*f", EXACT_FRACTION_DIGITS, std::fabs(r));
    const std::string_view all(exact.data(), static_cast<std::size_t>(std::max(written, 0)));
    const std::size_t point = all.find('.');
    std::string whole(all.substr(0, point));
    const std::string_view fraction = all.substr(point + 1);

    const std::size_t kept = std::min<std::size_t>(place, fraction.size());
    std::string digits = whole + std::string(fraction.substr(0, kept));
    if (kept < fraction.size() && fraction[kept] >= '5')
        IncrementDigits(digits);
    const std::size_t wholeLength = digits.size() - kept;

    std::string text;
    if (r < 0 && digits.find_first_not_of('0') != std::string::npos)
        text += '-';
    text.append(digits, 0, wholeLength);
    if (place > 0) {
        text += '.';
        text.append(digits, wholeLength, kept);
    }
    // Digits asked for beyond the exact value are zeros; they are counted, not built.
    const std::uint64_t zeros = place - kept;
    const std::uint64_t total = text.size() + zeros;
    if (text.size() < s.size())
        text.append(static_cast<std::size_t>(std::min<std::uint64_t>(zeros, s.size() - text.size())), '0');
    PutText(text, s);
    ok = total <= s.size();
}

} // namespace Str
