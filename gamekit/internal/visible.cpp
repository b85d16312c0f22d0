#include "gamekit/internal/visible.h"

#include <cstdint>

namespace Kit::Visible {
namespace {

constexpr char HEX[] = "0123456789abcdef";

void Byte(std::string& out, unsigned char c)
{
    out += "\\x";
    out += HEX[c >> 4];
    out += HEX[c & 15];
}

void Control(std::string& out, unsigned char c)
{
    if (c == '\n')
        out += "\\n";
    else if (c == '\r')
        out += "\\r";
    else if (c == 0x1B)
        out += "\\e";
    else
        Byte(out, c);
}

bool IsC0OrDel(unsigned char c)
{
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

// The length of the well-formed UTF-8 character at text[at] and its code point; 0 when the bytes
// there are none (a stray continuation, an overlong form, a surrogate, past U+10FFFF, cut short).
std::size_t Utf8Character(std::string_view text, std::size_t at, std::uint32_t* point)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3Fu);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *point = value;
    return length;
}

} // namespace

std::string Escaped(std::string_view text, bool utf8)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            if (IsC0OrDel(c))
                Control(out, c);
            else
                out += static_cast<char>(c);
            ++at;
        } else if (!utf8) {
            if (c <= 0x9F)
                Byte(out, c);
            else
                out += static_cast<char>(c);
            ++at;
        } else {
            std::uint32_t point = 0;
            const std::size_t length = Utf8Character(text, at, &point);
            if (length == 0) {
                Byte(out, c);
                ++at;
            } else if (point <= 0x9F) {
                out += "\\u00";
                out += HEX[point >> 4];
                out += HEX[point & 15];
                at += length;
            } else {
                out.append(text.substr(at, length));
                at += length;
            }
        }
    }
    return out;
}

std::string EscapedLine(std::string_view line, bool utf8)
{
    std::string_view end;
    if (line.ends_with("\r\n"))
        end = "\r\n";
    else if (line.ends_with('\n'))
        end = "\n";
    line.remove_suffix(end.size());
    std::string out = Escaped(line, utf8);
    out += end;
    return out;
}

} // namespace Kit::Visible
