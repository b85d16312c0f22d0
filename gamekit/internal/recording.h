#pragma once
// The session recording: every input a program took from outside, in the order it took them. A pure
// format with no files or threads; the Session module writes and replays it. Layout in
// docs/recording.md.
#include "gamekit/internal/keyevent.h"
#include "gamekit/sysclock.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Recording {

constexpr std::string_view MAGIC{"GKREC\r\n\x1a", 8};
constexpr std::uint16_t FORMAT_VERSION = 3;
// Bounds that no real session comes near; a larger field is damage, not data.
constexpr std::uint32_t MAX_RECORD_BYTES = 1u << 20;
constexpr std::uint32_t MAX_TEXT_BYTES = 4096;
constexpr std::uint32_t MAX_ARGUMENTS = 4096;

struct Header {
    std::string kitVersion;
    std::string game; // The program's file name.
    std::vector<std::string> arguments;
    friend bool operator==(const Header&, const Header&) = default;
};

// A key that joined the console queue at the game thread's observation number `observation`.
struct Key {
    std::uint64_t observation = 0;
    Kit::KeyEvent event;
    friend bool operator==(const Key&, const Key&) = default;
};
// The end of input, seen at that observation.
struct EndOfInput {
    std::uint64_t observation = 0;
    friend bool operator==(const EndOfInput&, const EndOfInput&) = default;
};
// How far the game's observations had come when it waited. A recording cut short at a wait replays
// that far and no further: polls past it saw what the recording does not hold.
struct Observed {
    std::uint64_t observation = 0;
    friend bool operator==(const Observed&, const Observed&) = default;
};
struct Clock {
    SysClock::DateTime time{};
    friend bool operator==(const Clock& a, const Clock& b)
    {
        const auto& x = a.time;
        const auto& y = b.time;
        return x.year == y.year && x.month == y.month && x.day == y.day && x.hour == y.hour &&
               x.minute == y.minute && x.second == y.second && x.fractions == y.fractions &&
               x.zone == y.zone && x.SummerTimeFlag == y.SummerTimeFlag;
    }
};
struct Sound {
    bool played = false;
    friend bool operator==(const Sound&, const Sound&) = default;
};
// A file opened for reading: its name as the program gave it, whether it opened, and then its size
// and FileDigest of its bytes (both 0 when it did not open).
struct File {
    std::string name;
    bool opened = true;
    std::uint64_t size = 0;
    std::uint64_t digest = 0;
    friend bool operator==(const File&, const File&) = default;
};
// The answer to whether a file of that name exists.
struct Exists {
    std::string name;
    bool exists = false;
    friend bool operator==(const Exists&, const Exists&) = default;
};
// Something the window told the program, at that observation: the picture wanted again, the
// player's close, the focus coming or going.
enum class WindowEvent : std::uint8_t { Expose, Close, FocusGained, FocusLost };
constexpr std::uint8_t LAST_WINDOW_EVENT = static_cast<std::uint8_t>(WindowEvent::FocusLost);
struct Window {
    std::uint64_t observation = 0;
    WindowEvent event = WindowEvent::Expose;
    friend bool operator==(const Window&, const Window&) = default;
};
struct Charset {
    bool utf8 = false;
    friend bool operator==(const Charset&, const Charset&) = default;
};
// Whether the keys came from a terminal, which then sees the lines typed at it echoed.
struct TerminalInput {
    bool terminal = false;
    friend bool operator==(const TerminalInput&, const TerminalInput&) = default;
};
// Written when the program ended by itself; a recording without it was cut short.
struct End {
    friend bool operator==(const End&, const End&) = default;
};

using Record =
    std::variant<Key, EndOfInput, Observed, Clock, Sound, File, Exists, Window, Charset, TerminalInput, End>;

// 64-bit FNV-1a, continued from digest (start with FILE_DIGEST_START).
constexpr std::uint64_t FILE_DIGEST_START = 14695981039346656037ull;
std::uint64_t FileDigest(std::string_view bytes, std::uint64_t digest = FILE_DIGEST_START);

// Appends the encoded pieces to a byte string that the caller writes out when it likes.
class Writer {
public:
    // The magic, the format version and the header record; call once, first.
    void Begin(const Header& header);
    void Add(const Record& record);
    // The bytes encoded since the last Take.
    std::string Take();

private:
    void Frame(char kind, std::string_view payload);
    std::string pending_;
};

enum class Ending {
    Complete, // The End record closes it.
    CutShort, // The bytes stop before an End record; every record before the cut is whole.
    Damaged,  // A problem that is no cut: the records are not to be trusted.
};

struct Parsed {
    Header header;
    std::vector<Record> records; // The End record is not kept.
    Ending ending = Ending::Damaged;
    // For CutShort and Damaged: what and where, as one line ("record 12 at byte 345: ...").
    std::string problem;
};

// Reads a whole recording. Never allocates more than the input's size justifies.
Parsed Parse(std::string_view bytes);

} // namespace Recording
