#include "gamekit/internal/recording.h"

#include <optional>
#include <type_traits>
#include <utility>

namespace Recording {
namespace {

// Every record is a frame: kind (1 byte), payload length (4), payload, check (4). The check is the
// low half of FileDigest over kind, length and payload, so a changed byte anywhere shows.
constexpr std::size_t FRAME_HEAD_BYTES = 5;
constexpr std::size_t FRAME_CHECK_BYTES = 4;
constexpr std::size_t PREAMBLE_BYTES = MAGIC.size() + 2;

constexpr char KIND_HEADER = 'H';
constexpr char KIND_KEY = 'K';
constexpr char KIND_END_OF_INPUT = 'I';
constexpr char KIND_OBSERVED = 'W';
constexpr char KIND_CLOCK = 'C';
constexpr char KIND_SOUND = 'S';
constexpr char KIND_FILE = 'F';
constexpr char KIND_EXISTS = 'X';
constexpr char KIND_WINDOW = 'G';
constexpr char KIND_CHARSET = 'U';
constexpr char KIND_TERMINAL_INPUT = 'T';
constexpr char KIND_END = 'E';

constexpr std::uint32_t KNOWN_KEY_STATES = 0x1FF;
constexpr auto LAST_VIRTUAL_KEY = static_cast<std::uint16_t>(Kit::VirtualKey::F12);

// Little-endian pieces.
class Out {
public:
    void U8(std::uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    void U16(std::uint16_t v) { Wide(v, 2); }
    void U32(std::uint32_t v) { Wide(v, 4); }
    void U64(std::uint64_t v) { Wide(v, 8); }
    void Text(std::string_view s)
    {
        U32(static_cast<std::uint32_t>(s.size()));
        bytes.append(s);
    }
    std::string bytes;

private:
    void Wide(std::uint64_t v, int count)
    {
        for (int i = 0; i < count; ++i)
            U8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
};

// Reads a payload; every read checks what is left, and a failed read leaves ok false.
class In {
public:
    explicit In(std::string_view bytes) : rest_(bytes) {}
    std::uint8_t U8() { return static_cast<std::uint8_t>(Wide(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Wide(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Wide(4)); }
    std::uint64_t U64() { return Wide(8); }
    std::optional<bool> Flag()
    {
        const std::uint8_t v = U8();
        if (v > 1)
            return std::nullopt;
        return v == 1;
    }
    // A text of at most MAX_TEXT_BYTES without zeros; nullopt otherwise.
    std::optional<std::string> Text()
    {
        const std::uint32_t length = U32();
        if (!ok || length > MAX_TEXT_BYTES || length > rest_.size()) {
            ok = false;
            return std::nullopt;
        }
        std::string s(rest_.substr(0, length));
        rest_.remove_prefix(length);
        if (s.find('\0') != std::string::npos)
            return std::nullopt;
        return s;
    }
    bool AllRead() const { return ok && rest_.empty(); }
    bool ok = true;

private:
    std::uint64_t Wide(std::size_t count)
    {
        if (!ok || rest_.size() < count) {
            ok = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < count; ++i)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(rest_[i])) << (8 * i);
        rest_.remove_prefix(count);
        return v;
    }
    std::string_view rest_;
};

std::uint32_t Check(std::string_view headAndPayload)
{
    return static_cast<std::uint32_t>(FileDigest(headAndPayload));
}

std::uint32_t LittleU32(std::string_view b)
{
    In in(b);
    return in.U32();
}

std::string EncodePayload(const Record& record, char& kind)
{
    Out out;
    std::visit(
        [&](const auto& r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, Key>) {
                kind = KIND_KEY;
                out.U64(r.observation);
                out.U8(r.event.keyDown ? 1 : 0);
                out.U16(r.event.repeatCount);
                out.U16(static_cast<std::uint16_t>(r.event.virtualKey));
                out.U16(r.event.scanCode);
                out.U8(r.event.character);
                out.U32(r.event.controlKeyState);
            } else if constexpr (std::is_same_v<T, EndOfInput>) {
                kind = KIND_END_OF_INPUT;
                out.U64(r.observation);
            } else if constexpr (std::is_same_v<T, Observed>) {
                kind = KIND_OBSERVED;
                out.U64(r.observation);
            } else if constexpr (std::is_same_v<T, Clock>) {
                kind = KIND_CLOCK;
                for (std::uint32_t v : {r.time.year, r.time.month, r.time.day, r.time.hour, r.time.minute,
                                        r.time.second, r.time.fractions})
                    out.U32(v);
                out.U32(static_cast<std::uint32_t>(r.time.zone));
                out.U8(r.time.SummerTimeFlag ? 1 : 0);
            } else if constexpr (std::is_same_v<T, Sound>) {
                kind = KIND_SOUND;
                out.U8(r.played ? 1 : 0);
            } else if constexpr (std::is_same_v<T, File>) {
                kind = KIND_FILE;
                out.Text(r.name);
                out.U8(r.opened ? 1 : 0);
                out.U64(r.size);
                out.U64(r.digest);
            } else if constexpr (std::is_same_v<T, Exists>) {
                kind = KIND_EXISTS;
                out.Text(r.name);
                out.U8(r.exists ? 1 : 0);
            } else if constexpr (std::is_same_v<T, Window>) {
                kind = KIND_WINDOW;
                out.U64(r.observation);
                out.U8(static_cast<std::uint8_t>(r.event));
            } else if constexpr (std::is_same_v<T, Charset>) {
                kind = KIND_CHARSET;
                out.U8(r.utf8 ? 1 : 0);
            } else if constexpr (std::is_same_v<T, TerminalInput>) {
                kind = KIND_TERMINAL_INPUT;
                out.U8(r.terminal ? 1 : 0);
            } else {
                kind = KIND_END;
            }
        },
        record);
    return std::move(out.bytes);
}

// The payload of one frame as a record; a problem text when a field is out of its range.
std::variant<Record, std::string> DecodePayload(char kind, std::string_view payload)
{
    In in(payload);
    const auto finish = [&](Record r) -> std::variant<Record, std::string> {
        if (!in.AllRead())
            return std::string("its length does not fit its kind");
        return r;
    };
    switch (kind) {
    case KIND_KEY: {
        Key k;
        k.observation = in.U64();
        const std::optional<bool> down = in.Flag();
        k.event.repeatCount = in.U16();
        const std::uint16_t virtualKey = in.U16();
        k.event.scanCode = in.U16();
        k.event.character = in.U8();
        k.event.controlKeyState = in.U32();
        if (in.ok &&
            (!down || virtualKey > LAST_VIRTUAL_KEY || (k.event.controlKeyState & ~KNOWN_KEY_STATES) != 0))
            return std::string("a key field is out of range");
        k.event.keyDown = down.value_or(false);
        k.event.virtualKey = static_cast<Kit::VirtualKey>(virtualKey);
        return finish(k);
    }
    case KIND_END_OF_INPUT: {
        EndOfInput e;
        e.observation = in.U64();
        return finish(e);
    }
    case KIND_OBSERVED: {
        Observed o;
        o.observation = in.U64();
        return finish(o);
    }
    case KIND_CLOCK: {
        Clock c;
        SysClock::DateTime& t = c.time;
        t.year = in.U32();
        t.month = in.U32();
        t.day = in.U32();
        t.hour = in.U32();
        t.minute = in.U32();
        t.second = in.U32();
        t.fractions = in.U32();
        t.zone = static_cast<std::int32_t>(in.U32());
        const std::optional<bool> summer = in.Flag();
        if (in.ok && (!summer || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 ||
                      t.minute > 59 || t.second > 59 || t.fractions > 99 || t.zone < -780 || t.zone > 720))
            return std::string("a clock field is out of range");
        t.SummerTimeFlag = summer.value_or(false);
        return finish(c);
    }
    case KIND_SOUND:
    case KIND_CHARSET:
    case KIND_TERMINAL_INPUT: {
        const std::optional<bool> flag = in.Flag();
        if (in.ok && !flag)
            return std::string("a flag is neither 0 nor 1");
        if (kind == KIND_SOUND)
            return finish(Sound{flag.value_or(false)});
        if (kind == KIND_TERMINAL_INPUT)
            return finish(TerminalInput{flag.value_or(false)});
        return finish(Charset{flag.value_or(false)});
    }
    case KIND_FILE: {
        File f;
        std::optional<std::string> name = in.Text();
        const std::optional<bool> opened = in.Flag();
        f.size = in.U64();
        f.digest = in.U64();
        if (in.ok && !name)
            return std::string("a file name holds a zero");
        if (in.ok && (!opened || (!*opened && (f.size != 0 || f.digest != 0))))
            return std::string("a file field is out of range");
        f.name = std::move(name).value_or("");
        f.opened = opened.value_or(false);
        return finish(f);
    }
    case KIND_EXISTS: {
        Exists e;
        std::optional<std::string> name = in.Text();
        const std::optional<bool> exists = in.Flag();
        if (in.ok && !name)
            return std::string("a file name holds a zero");
        if (in.ok && !exists)
            return std::string("a flag is neither 0 nor 1");
        e.name = std::move(name).value_or("");
        e.exists = exists.value_or(false);
        return finish(e);
    }
    case KIND_WINDOW: {
        Window w;
        w.observation = in.U64();
        const std::uint8_t event = in.U8();
        if (in.ok && event > LAST_WINDOW_EVENT)
            return std::string("a window event is out of range");
        w.event = static_cast<WindowEvent>(event);
        return finish(w);
    }
    case KIND_END:
        return finish(End{});
    default:
        return std::string("unknown record kind ") + std::to_string(static_cast<unsigned char>(kind));
    }
}

std::optional<Header> DecodeHeader(std::string_view payload)
{
    In in(payload);
    Header h;
    std::optional<std::string> kit = in.Text();
    std::optional<std::string> game = in.Text();
    const std::uint32_t count = in.U32();
    if (!kit || !game || !in.ok || count > MAX_ARGUMENTS)
        return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::optional<std::string> word = in.Text();
        if (!word)
            return std::nullopt;
        h.arguments.push_back(std::move(*word));
    }
    if (!in.AllRead())
        return std::nullopt;
    h.kitVersion = std::move(*kit);
    h.game = std::move(*game);
    return h;
}

std::string Where(std::size_t record, std::size_t offset)
{
    return "record " + std::to_string(record) + " at byte " + std::to_string(offset) + ": ";
}

} // namespace

std::uint64_t FileDigest(std::string_view bytes, std::uint64_t digest)
{
    for (const char c : bytes) {
        digest ^= static_cast<unsigned char>(c);
        digest *= 1099511628211ull;
    }
    return digest;
}

void Writer::Begin(const Header& header)
{
    Out out;
    out.bytes.append(MAGIC);
    out.U16(FORMAT_VERSION);
    pending_.append(out.bytes);
    Out h;
    h.Text(header.kitVersion);
    h.Text(header.game);
    h.U32(static_cast<std::uint32_t>(header.arguments.size()));
    for (const std::string& word : header.arguments)
        h.Text(word);
    Frame(KIND_HEADER, h.bytes);
}

void Writer::Add(const Record& record)
{
    char kind = 0;
    const std::string payload = EncodePayload(record, kind);
    Frame(kind, payload);
}

std::string Writer::Take()
{
    return std::exchange(pending_, {});
}

void Writer::Frame(char kind, std::string_view payload)
{
    Out out;
    out.U8(static_cast<std::uint8_t>(kind));
    out.U32(static_cast<std::uint32_t>(payload.size()));
    out.bytes.append(payload);
    out.U32(Check(out.bytes));
    pending_.append(out.bytes);
}

Parsed Parse(std::string_view bytes)
{
    Parsed p;
    if (bytes.size() < MAGIC.size() || bytes.substr(0, MAGIC.size()) != MAGIC) {
        p.problem = "not a session recording (its first bytes differ)";
        return p;
    }
    if (bytes.size() < PREAMBLE_BYTES) {
        p.problem = "cut short before its format version";
        return p;
    }
    In version(bytes.substr(MAGIC.size(), 2));
    if (const std::uint16_t v = version.U16(); v != FORMAT_VERSION) {
        p.problem = "format version " + std::to_string(v) + ", this kit reads version " +
                    std::to_string(FORMAT_VERSION);
        return p;
    }

    std::size_t at = PREAMBLE_BYTES;
    std::optional<std::uint64_t> lastObservation;
    bool endOfInputSeen = false;
    for (std::size_t number = 1;; ++number) {
        const std::size_t frameStart = at;
        const std::size_t left = bytes.size() - at;
        if (left == 0) {
            p.ending = number == 1 ? Ending::Damaged : Ending::CutShort;
            p.problem = Where(number, frameStart) + "the recording stops before its end record";
            if (number == 1)
                p.problem = "cut short before its header";
            return p;
        }
        const auto cutInside = [&] {
            p.ending = number == 1 ? Ending::Damaged : Ending::CutShort;
            p.problem = Where(number, frameStart) + "the recording stops inside this record";
            if (number == 1)
                p.problem = "cut short inside its header";
        };
        if (left < FRAME_HEAD_BYTES) {
            cutInside();
            return p;
        }
        const char kind = bytes[at];
        const std::uint32_t length = LittleU32(bytes.substr(at + 1, 4));
        if (length > MAX_RECORD_BYTES) {
            p.ending = Ending::Damaged;
            p.problem = Where(number, frameStart) + "length " + std::to_string(length) +
                        " is beyond the limit of " + std::to_string(MAX_RECORD_BYTES);
            return p;
        }
        if (left < FRAME_HEAD_BYTES + length + FRAME_CHECK_BYTES) {
            cutInside();
            return p;
        }
        const std::string_view framed = bytes.substr(at, FRAME_HEAD_BYTES + length);
        const std::string_view payload = framed.substr(FRAME_HEAD_BYTES);
        at += framed.size() + FRAME_CHECK_BYTES;
        const auto damaged = [&](std::string_view what) {
            p.ending = Ending::Damaged;
            p.problem = Where(number, frameStart) + std::string(what);
            p.records.clear();
            return p;
        };
        if (LittleU32(bytes.substr(at - FRAME_CHECK_BYTES, 4)) != Check(framed))
            return damaged("damaged (its check does not match its bytes)");

        if (number == 1) {
            if (kind != KIND_HEADER)
                return damaged("the header record is missing");
            std::optional<Header> header = DecodeHeader(payload);
            if (!header)
                return damaged("the header's fields do not fit");
            p.header = std::move(*header);
            continue;
        }
        if (kind == KIND_HEADER)
            return damaged("a second header record");
        std::variant<Record, std::string> decoded = DecodePayload(kind, payload);
        if (auto* what = std::get_if<std::string>(&decoded))
            return damaged(*what);
        Record& record = std::get<Record>(decoded);
        if (std::holds_alternative<End>(record)) {
            if (at != bytes.size())
                return damaged("bytes follow the end record");
            p.ending = Ending::Complete;
            p.problem.clear();
            return p;
        }
        std::optional<std::uint64_t> observation;
        if (const auto* k = std::get_if<Key>(&record))
            observation = k->observation;
        if (const auto* o = std::get_if<Observed>(&record))
            observation = o->observation;
        if (const auto* w = std::get_if<Window>(&record))
            observation = w->observation;
        if (const auto* e = std::get_if<EndOfInput>(&record)) {
            if (endOfInputSeen)
                return damaged("a second end of input");
            endOfInputSeen = true;
            observation = e->observation;
        }
        if (observation) {
            if (lastObservation && *observation < *lastObservation)
                return damaged("its observation number goes back");
            lastObservation = observation;
        }
        p.records.push_back(std::move(record));
    }
}

} // namespace Recording
