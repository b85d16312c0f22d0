// The terminal key decoder on any bytes, in UTF-8 or Latin-1 and split across reads as the input's
// first byte says: the same bytes must give the same keys however they arrive, and nothing may stay
// pending after Flush.
#include "gamekit/internal/keydecode.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

std::size_t PieceLength(std::span<const unsigned char> rest, std::size_t chunk)
{
    return std::min(chunk, rest.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = data[0] % 7 + 1;
    const std::span<const unsigned char> bytes(data + 1, size - 1);

    // Its top bit picks the character set, so both kinds of terminal are covered.
    const bool utf8 = (data[0] & 0x80) == 0;
    Kit::KeyDecode::Decoder whole(utf8);
    std::vector<Platform::KeyEvent> once;
    whole.Feed(bytes, once);
    whole.Flush(once);

    Kit::KeyDecode::Decoder split(utf8);
    std::vector<Platform::KeyEvent> pieces;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = PieceLength(bytes.subspan(at), chunk);
        split.Feed(bytes.subspan(at, n), pieces);
        at += n;
    }
    split.Flush(pieces);

    if (whole.Pending() || split.Pending() || once != pieces)
        std::abort();
    return 0;
}
