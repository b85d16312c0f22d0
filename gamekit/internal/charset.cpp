#include "gamekit/internal/charset.h"

#include "gamekit/internal/session.h"

#include <cstdlib>

namespace Kit::Charset {

bool TerminalIsUtf8()
{
    // A replay writes the bytes the recorded terminal got, whatever this one is.
    static const bool utf8 = Session::ReplayedUtf8().value_or(
        LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
    return utf8;
}

std::size_t ToUtf8(std::string_view latin1, std::span<char> out, std::size_t* written)
{
    std::size_t taken = 0;
    std::size_t at = 0;
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        const std::size_t need = c < 0x80 ? 1 : 2;
        if (at + need > out.size())
            break;
        if (need == 1) {
            out[at++] = ch;
        } else {
            out[at++] = static_cast<char>(0xC0 | (c >> 6));
            out[at++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        ++taken;
    }
    *written = at;
    return taken;
}

} // namespace Kit::Charset
