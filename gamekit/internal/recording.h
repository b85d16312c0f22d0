#pragma once
// The session recording: every input a program took from outside, in the order it took them. A pure
// format with no files or threads; the Session module writes and replays it. Layout in
// docs/recording.md.
#include "gamekit/platform/keyevent.h"
#include "gamekit/sysclock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Kit::Recording {

// The start of FileDigest (64-bit FNV-1a).
constexpr std::uint64_t FILE_DIGEST_START = 14695981039346656037ull;

constexpr std::string_view MAGIC{"GKREC\r\n\x1a", 8};
// Any change of the bytes is a new version; docs/recording.md names every reader that changes with it.
constexpr std::uint16_t FORMAT_VERSION = 4;
// Bounds that no real session comes near; a larger field is damage, not data.
constexpr std::uint32_t MAX_BLOCK_BYTES = 20u << 20; // A header of MAX_ARGUMENTS whole texts fits.
constexpr std::uint32_t MAX_TEXT_BYTES = 4096;
constexpr std::uint32_t MAX_ARGUMENTS = 4096;
// A block is closed once its records reach this size; the open one is written again at each wait.
constexpr std::uint32_t BLOCK_BYTES = 4096;

struct Header {
    std::string kitVersion;
    std::string game; // The identity the program was built with.
    std::vector<std::string> arguments;
    friend bool operator==(const Header&, const Header&) = default;
};

// A key that joined the console queue at the game thread's observation number `observation`.
struct Key {
    std::uint64_t observation = 0;
    Platform::KeyEvent event;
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
// Where the program had come and what it had shown: its pauses so far (delays, sounds and key reads,
// counted alike in a recording and its replay), the bytes of console text it wrote and their
// FileDigest, and PictureDigest of its picture (0 while it has none).
struct Digests {
    std::uint64_t pause = 0;
    std::uint64_t consoleBytes = 0;
    std::uint64_t consoleDigest = FILE_DIGEST_START;
    std::uint64_t pictureDigest = 0;
    friend bool operator==(const Digests&, const Digests&) = default;
};
// Written at a pause now and then, so that a replay that comes out otherwise says where.
struct Checkpoint {
    Digests at;
    friend bool operator==(const Checkpoint&, const Checkpoint&) = default;
};
// Written when the program ended by itself; a recording without it was cut short.
struct End {
    Digests at;
    friend bool operator==(const End&, const End&) = default;
};

using Record = std::variant<Key, EndOfInput, Observed, Clock, Sound, File, Exists, Window, Charset,
                            TerminalInput, Checkpoint, End>;

// The observation number a record carries (a key, the end of input, an observed record, a window
// event), for tools that change records; null for the other kinds.
std::uint64_t* ObservationIn(Record& record);

// The observation and clock reading of the records before, from which the next one's steps are
// taken; a writer and a reader each keep one as they go.
struct Context {
    std::uint64_t observation = 0;
    std::optional<SysClock::DateTime> clock;
};

// 64-bit FNV-1a, continued from digest.
std::uint64_t FileDigest(std::string_view bytes, std::uint64_t digest = FILE_DIGEST_START);
// A digest of a picture's rows (width 32-bit pixels each, rows stride pixels apart), fast enough to
// take now and then while a game runs; 0 for no picture.
std::uint64_t PictureDigest(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                            std::int32_t stride);

// What to write where: the blocks closed since the last Take and the open block as it stands, which
// the next Take writes again, longer, at the same place; so a file always ends on a whole block.
struct Piece {
    std::uint64_t offset = 0;
    std::string bytes;
};
// Puts a piece into a file's bytes (for tests and tools that keep the file in memory).
void Apply(std::string& file, const Piece& piece);

class Writer {
public:
    // The magic, the format version and the header record; call once, first.
    void Begin(const Header& header);
    void Add(const Record& record);
    // Nothing when no record came since the last Take.
    Piece Take();
    // The bytes the next Take would give.
    std::size_t Pending() const;

private:
    void Put(const std::string& record);
    void PutHeld();
    std::string Framed(const std::string& payload) const;

    std::string closed_;           // Closed blocks not taken yet, framed.
    std::uint64_t closedAt_ = 0;   // Where closed_ (or else the open block) goes in the file.
    std::string open_;             // The open block's records.
    bool changed_ = false;         // Records came since the last Take.
    Context context_;
    std::optional<std::uint64_t> heldObserved_; // Waits for a clock reading to share its byte,
    std::optional<SysClock::DateTime> heldClock_; // or one for an observation.
};

// The whole recording of an encoded session, for tests and tools.
std::string Encode(const Header& header, const std::vector<Record>& records);

enum class Ending {
    Complete, // The End record closes it.
    CutShort, // The bytes stop before an End record; every whole block before the cut counts.
    Damaged,  // A problem that is no cut: the records are not to be trusted.
};

// What a whole recording holds, checked from end to end, without keeping its records.
struct Scanned {
    Header header;
    Ending ending = Ending::Damaged;
    // For CutShort and Damaged: what and where, as one line ("record 12 at byte 345: ...").
    std::string problem;
    std::size_t wholeBytes = 0; // The bytes of its whole blocks; a Cursor reads no further.
    std::optional<End> end;
    std::uint64_t lastObservation = 0; // The last observation it knows of.
    std::optional<std::uint64_t> endOfInput;
    std::optional<bool> utf8;
    std::optional<bool> terminalInput;
};
Scanned Scan(std::string_view bytes);

// Walks the records of a scanned recording's whole blocks in their order, after the header.
class Cursor {
public:
    // bytes: the recording, cut to Scanned::wholeBytes.
    explicit Cursor(std::string_view bytes);
    // The next record; nothing past the last.
    std::optional<Record> Next();
    // The record Next gave last: its number (the header is 1) and the byte where it starts.
    std::uint64_t Number() const { return number_; }
    std::uint64_t Offset() const { return offset_; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    std::size_t blockEnd_ = 0;
    std::uint64_t number_ = 0;
    std::uint64_t offset_ = 0;
    Context context_;
    std::optional<Record> queued_; // The clock reading that shared its byte with an observation.
};

struct Parsed {
    Header header;
    std::vector<Record> records; // The End record is not kept.
    std::optional<End> end;
    Ending ending = Ending::Damaged;
    std::string problem;
};

// Reads a whole recording with its records (tests, tools, fuzzing).
Parsed Parse(std::string_view bytes);

} // namespace Kit::Recording
