// The terminal key decoder on any bytes, split across reads where the input's first byte says: the
// same bytes must give the same keys however they arrive, and nothing may stay pending after Flush.
#include "gamekit/internal/keydecode.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

// CR LF within one read is one Enter, but across reads two keys, as a terminal sends them; so no
// piece ends on a CR.
std::size_t PieceLength(std::span<const unsigned char> rest, std::size_t chunk)
{
    std::size_t n = std::min(chunk, rest.size());
    while (n < rest.size() && rest[n - 1] == '\r')
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = data[0] % 7 + 1;
    const std::span<const unsigned char> bytes(data + 1, size - 1);

    KeyDecode::Decoder whole;
    std::vector<Kit::KeyEvent> once;
    whole.Feed(bytes, once);
    whole.Flush(once);

    KeyDecode::Decoder split;
    std::vector<Kit::KeyEvent> pieces;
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
