#pragma once
// Terminal bytes to console key events. Pure: no clock, no I/O, so a table can test it and a fuzzer
// can drive it. The caller feeds bytes as they arrive and, when no byte came for the escape pause,
// calls Flush so that a lone Escape (or an unfinished sequence) is settled.
#include "gamekit/platform/keyevent.h"

#include <span>
#include <string>
#include <vector>

namespace Kit::KeyDecode {

class Decoder {
public:
    // utf8: bytes above 0x7F are UTF-8 (the terminal's locale says so); otherwise each is a Latin-1
    // character.
    explicit Decoder(bool utf8 = true) : utf8(utf8) {}

    // Decodes bytes, appending every completed key to out (a key-down event; the caller adds the
    // matching key-up if it wants one). Bytes of an unfinished escape sequence are kept for later.
    void Feed(std::span<const unsigned char> bytes, std::vector<Platform::KeyEvent>& out);
    // The escape pause passed with nothing more: a pending lone ESC becomes Escape; any other
    // unfinished sequence is dropped whole.
    void Flush(std::vector<Platform::KeyEvent>& out);
    // Whether bytes are waiting for the rest of a sequence (the caller then waits only the pause).
    bool Pending() const { return !pending.empty(); }

private:
    // What becomes of the bytes after an introducer that is kept but no longer stored.
    enum class Skip : unsigned char {
        None,
        Sequence, // an overlong CSI or SS3: parameters are discarded up to the final byte
        String,   // OSC, DCS, APC: discarded up to BEL or ESC backslash
    };

    void Push(unsigned char byte, std::vector<Platform::KeyEvent>& out);
    void EndSkip();

    bool utf8;
    std::string pending; // the unfinished sequence (only its introducer while skipping)
    Skip skip = Skip::None;
    bool afterCr = false; // the last unit was a plain CR: an LF right after it is the same Enter
};

// Convenience for tests and fuzzing: decode a whole byte string, then flush.
std::vector<Platform::KeyEvent> DecodeAll(std::string_view bytes, bool utf8 = true);

} // namespace Kit::KeyDecode
