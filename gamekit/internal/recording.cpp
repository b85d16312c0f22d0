#include "gamekit/internal/recording.h"

#include <array>
#include <type_traits>
#include <utility>

namespace Kit::Recording {
namespace {

// The file: magic and version, then blocks. A block is its records' length (4 bytes), a check (4:
// the low half of FileDigest over the records, continued over the length) and the records, each a
// kind byte and its fields. Numbers are little-endian or, where marked, unsigned LEB128.
constexpr std::size_t PREAMBLE_BYTES = MAGIC.size() + 2;
constexpr std::size_t BLOCK_HEAD_BYTES = 8;

// A byte from 0x80 up is an observation step (bits 4 and 5; 0: none) and a clock step in
// hundredths (bits 0 to 3) at once, the clock's first when bit 6 is set: the pair a polling game
// writes every frame.
constexpr unsigned SHORT_STEP = 0x80;
constexpr unsigned SHORT_CLOCK_FIRST = 0x40;
constexpr std::uint64_t SHORT_OBSERVATION_STEPS = 3;
constexpr std::uint64_t SHORT_CLOCK_STEPS = 15;

constexpr std::uint32_t KNOWN_KEY_STATES = 0x1FF;
constexpr auto LAST_VIRTUAL_KEY = static_cast<std::uint16_t>(Platform::VirtualKey::F12);
constexpr std::uint64_t HUNDREDTHS_A_DAY = 24ull * 60 * 60 * 100;

class Out {
public:
    void U8(std::uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    void U32(std::uint32_t v) { Wide(v, 4); }
    void U64(std::uint64_t v) { Wide(v, 8); }
    void Varint(std::uint64_t v)
    {
        while (v >= 0x80) {
            U8(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        U8(static_cast<std::uint8_t>(v));
    }
    void Signed(std::int64_t v) { Varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
    void Flag(bool v) { U8(v ? 1 : 0); }
    void Text(std::string_view s)
    {
        Varint(s.size());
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

// Reads fields; every read checks what is left, and a failed read leaves ok false.
class In {
public:
    explicit In(std::string_view bytes) : rest_(bytes) {}
    std::uint8_t U8() { return static_cast<std::uint8_t>(Wide(1)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Wide(4)); }
    std::uint64_t U64() { return Wide(8); }
    std::uint64_t Varint()
    {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = U8();
            if (!ok)
                return 0;
            if (shift == 63 && b > 1)
                break;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                return v;
        }
        ok = false;
        return 0;
    }
    std::int64_t Signed()
    {
        const std::uint64_t v = Varint();
        return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
    }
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
        const std::uint64_t length = Varint();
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
    std::size_t Left() const { return rest_.size(); }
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

std::uint32_t BlockCheck(std::string_view records)
{
    Out length;
    length.U32(static_cast<std::uint32_t>(records.size()));
    return static_cast<std::uint32_t>(FileDigest(length.bytes, FileDigest(records)));
}

std::uint64_t TimeOfDay(const SysClock::DateTime& t)
{
    return ((t.hour * 60ull + t.minute) * 60 + t.second) * 100 + t.fractions;
}

// The reading step hundredths after previous, on the same day; nothing when it is none.
std::optional<std::uint64_t> ClockStep(const std::optional<SysClock::DateTime>& previous,
                                       const SysClock::DateTime& t)
{
    if (!previous)
        return std::nullopt;
    const SysClock::DateTime& p = *previous;
    if (p.year != t.year || p.month != t.month || p.day != t.day || p.zone != t.zone ||
        p.SummerTimeFlag != t.SummerTimeFlag || TimeOfDay(t) < TimeOfDay(p))
        return std::nullopt;
    return TimeOfDay(t) - TimeOfDay(p);
}

SysClock::DateTime Stepped(SysClock::DateTime t, std::uint64_t step)
{
    std::uint64_t at = TimeOfDay(t) + step;
    t.fractions = static_cast<std::uint32_t>(at % 100);
    at /= 100;
    t.second = static_cast<std::uint32_t>(at % 60);
    at /= 60;
    t.minute = static_cast<std::uint32_t>(at % 60);
    t.hour = static_cast<std::uint32_t>(at / 60);
    return t;
}

bool ClockInRange(const SysClock::DateTime& t)
{
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 &&
           t.second <= 59 && t.fractions <= 99 && t.zone >= -780 && t.zone <= 720;
}

// ---------------------------------------------------------------------------------------------------
// The codecs: one a record kind, its kind byte, Put and Get side by side, and whether it carries an
// observation number. Put writes the kind byte and the fields; Get reads the fields after it and
// gives the record or what is wrong with them. A read past the block is not Get's to report: the
// caller names that first, whatever else the fields hold. Adding a kind: its codec here, its type
// in Record, and its changes in fuzz/replay_fuzz.cpp.

// A record read back, or why it cannot be.
template <typename T> using Got = std::variant<T, const char*>;

constexpr const char* PAST_THE_LARGEST = "its observation number runs past the largest";
constexpr const char* NO_FLAG = "a flag is neither 0 nor 1";

// Observations are written as the step from the one before, so that they never go back.
void PutObservation(Out& out, std::uint64_t observation, Context& context)
{
    out.Varint(observation - context.observation);
    context.observation = observation;
}

// Nothing when the step runs past the largest observation number.
std::optional<std::uint64_t> GetObservation(In& in, Context& context)
{
    const std::uint64_t by = in.Varint();
    if (by > ~context.observation)
        return std::nullopt;
    context.observation += by;
    return context.observation;
}

template <typename T> struct Codec;

// A codec's kind byte, and whether its kind carries an observation number.
template <char Byte, bool Observation> struct KindByte {
    static constexpr char KIND = Byte;
    static constexpr bool OBSERVATION = Observation;
};
constexpr bool WITH_OBSERVATION = true;
constexpr bool NO_OBSERVATION = false;

// A kind that is an observation and nothing else.
template <typename T, char Kind> struct ObservationCodec : KindByte<Kind, WITH_OBSERVATION> {
    static void Put(Out& out, const T& r, Context& context)
    {
        out.U8(Kind);
        PutObservation(out, r.observation, context);
    }
    static Got<T> Get(In& in, Context& context)
    {
        const std::optional<std::uint64_t> at = GetObservation(in, context);
        if (!at)
            return PAST_THE_LARGEST;
        return T{*at};
    }
};
template <> struct Codec<EndOfInput> : ObservationCodec<EndOfInput, 'I'> {};
template <> struct Codec<Observed> : ObservationCodec<Observed, 'W'> {};

// A kind that is one flag.
template <typename T, char Kind, bool T::*Flag> struct FlagCodec : KindByte<Kind, NO_OBSERVATION> {
    static void Put(Out& out, const T& r, Context&)
    {
        out.U8(Kind);
        out.Flag(r.*Flag);
    }
    static Got<T> Get(In& in, Context&)
    {
        const std::optional<bool> flag = in.Flag();
        if (!flag)
            return NO_FLAG;
        T r;
        r.*Flag = *flag;
        return r;
    }
};
template <> struct Codec<Sound> : FlagCodec<Sound, 'S', &Sound::played> {};
template <> struct Codec<Charset> : FlagCodec<Charset, 'U', &Charset::utf8> {};
template <> struct Codec<TerminalInput> : FlagCodec<TerminalInput, 'T', &TerminalInput::terminal> {};

// A kind that notes where the program had come.
template <typename T, char Kind> struct DigestsCodec : KindByte<Kind, NO_OBSERVATION> {
    static void Put(Out& out, const T& r, Context&)
    {
        out.U8(Kind);
        out.Varint(r.at.pause);
        out.Varint(r.at.consoleBytes);
        out.U64(r.at.consoleDigest);
        out.U64(r.at.pictureDigest);
    }
    static Got<T> Get(In& in, Context&)
    {
        T r;
        r.at.pause = in.Varint();
        r.at.consoleBytes = in.Varint();
        r.at.consoleDigest = in.U64();
        r.at.pictureDigest = in.U64();
        return r;
    }
};
template <> struct Codec<Checkpoint> : DigestsCodec<Checkpoint, 'P'> {};
template <> struct Codec<End> : DigestsCodec<End, 'E'> {};

template <> struct Codec<Key> : KindByte<'K', WITH_OBSERVATION> {
    static void Put(Out& out, const Key& k, Context& context)
    {
        out.U8(KIND);
        PutObservation(out, k.observation, context);
        out.Flag(k.event.keyDown);
        out.Varint(k.event.repeatCount);
        out.Varint(static_cast<std::uint16_t>(k.event.virtualKey));
        out.Varint(k.event.scanCode);
        out.U8(k.event.character);
        out.Varint(k.event.controlKeyState);
    }
    static Got<Key> Get(In& in, Context& context)
    {
        Key k;
        const std::optional<std::uint64_t> at = GetObservation(in, context);
        const std::optional<bool> down = in.Flag();
        const std::uint64_t repeat = in.Varint();
        const std::uint64_t virtualKey = in.Varint();
        const std::uint64_t scan = in.Varint();
        k.event.character = in.U8();
        const std::uint64_t state = in.Varint();
        if (!at)
            return PAST_THE_LARGEST;
        if (!down || repeat > 0xFFFF || virtualKey > LAST_VIRTUAL_KEY || scan > 0xFFFF ||
            (state & ~std::uint64_t{KNOWN_KEY_STATES}) != 0)
            return "a key field is out of range";
        k.observation = *at;
        k.event.keyDown = *down;
        k.event.repeatCount = static_cast<std::uint16_t>(repeat);
        k.event.virtualKey = static_cast<Platform::VirtualKey>(virtualKey);
        k.event.scanCode = static_cast<std::uint16_t>(scan);
        k.event.controlKeyState = static_cast<std::uint32_t>(state);
        return k;
    }
};

template <> struct Codec<Window> : KindByte<'G', WITH_OBSERVATION> {
    static void Put(Out& out, const Window& w, Context& context)
    {
        out.U8(KIND);
        PutObservation(out, w.observation, context);
        out.U8(static_cast<std::uint8_t>(w.event));
    }
    static Got<Window> Get(In& in, Context& context)
    {
        const std::optional<std::uint64_t> at = GetObservation(in, context);
        const std::uint8_t event = in.U8();
        if (!at)
            return PAST_THE_LARGEST;
        if (event > LAST_WINDOW_EVENT)
            return "a window event is out of range";
        return Window{*at, static_cast<WindowEvent>(event)};
    }
};

template <> struct Codec<File> : KindByte<'F', NO_OBSERVATION> {
    static void Put(Out& out, const File& f, Context&)
    {
        out.U8(KIND);
        out.Text(f.name);
        out.Flag(f.opened);
        out.Varint(f.size);
        out.U64(f.digest);
    }
    static Got<File> Get(In& in, Context&)
    {
        File f;
        std::optional<std::string> name = in.Text();
        const std::optional<bool> opened = in.Flag();
        f.size = in.Varint();
        f.digest = in.U64();
        if (!name)
            return "a file name holds a zero";
        if (!opened || (!*opened && (f.size != 0 || f.digest != 0)))
            return "a file field is out of range";
        f.name = std::move(*name);
        f.opened = *opened;
        return f;
    }
};

template <> struct Codec<Exists> : KindByte<'X', NO_OBSERVATION> {
    static void Put(Out& out, const Exists& e, Context&)
    {
        out.U8(KIND);
        out.Text(e.name);
        out.Flag(e.exists);
    }
    static Got<Exists> Get(In& in, Context&)
    {
        std::optional<std::string> name = in.Text();
        const std::optional<bool> exists = in.Flag();
        if (!name)
            return "a file name holds a zero";
        if (!exists)
            return NO_FLAG;
        return Exists{std::move(*name), *exists};
    }
};

// A clock reading has three forms: whole, as a step from the reading before on the same day (kind
// STEP_KIND), or, for a step of at most SHORT_CLOCK_STEPS, a short step byte, which may carry an
// observation step too (ShortStep below).
template <> struct Codec<Clock> : KindByte<'C', NO_OBSERVATION> {
    static constexpr char STEP_KIND = 'D';
    static void Put(Out& out, const Clock& c, Context& context)
    {
        if (const auto by = ClockStep(context.clock, c.time); by && *by <= SHORT_CLOCK_STEPS) {
            out.U8(static_cast<std::uint8_t>(SHORT_STEP | *by));
        } else if (by) {
            out.U8(STEP_KIND);
            out.Varint(*by);
        } else {
            out.U8(KIND);
            out.Varint(c.time.year);
            for (std::uint32_t v : {c.time.month, c.time.day, c.time.hour, c.time.minute, c.time.second,
                                    c.time.fractions})
                out.U8(static_cast<std::uint8_t>(v));
            out.Signed(c.time.zone);
            out.Flag(c.time.SummerTimeFlag);
        }
        context.clock = c.time;
    }
    static Got<Clock> Get(In& in, Context& context)
    {
        SysClock::DateTime t{};
        const std::uint64_t year = in.Varint();
        t.month = in.U8();
        t.day = in.U8();
        t.hour = in.U8();
        t.minute = in.U8();
        t.second = in.U8();
        t.fractions = in.U8();
        const std::int64_t zone = in.Signed();
        const std::optional<bool> summer = in.Flag();
        t.year = static_cast<std::uint32_t>(year);
        t.zone = static_cast<std::int32_t>(zone);
        if (!summer || year > 0xFFFFFFFFu || zone < -780 || zone > 720 || !ClockInRange(t))
            return "a clock field is out of range";
        t.SummerTimeFlag = *summer;
        context.clock = t;
        return Clock{t};
    }
    static Got<Clock> GetStep(In& in, Context& context) { return StepBy(in.Varint(), context); }
    // The reading by hundredths after the one before.
    static Got<Clock> StepBy(std::uint64_t by, Context& context)
    {
        if (!context.clock)
            return "a clock step without a clock reading before it";
        if (by >= HUNDREDTHS_A_DAY - TimeOfDay(*context.clock))
            return "a clock step past the day's end";
        context.clock = Stepped(*context.clock, by);
        return Clock{*context.clock};
    }
};

// The header is no Record: it comes once, first, and a field that does not fit is its own problem.
template <> struct Codec<Header> {
    static constexpr char KIND = 'H';
    static void Put(Out& out, const Header& h)
    {
        out.U8(KIND);
        out.Text(h.kitVersion);
        out.Text(h.game);
        out.Varint(h.arguments.size());
        for (const std::string& word : h.arguments)
            out.Text(word);
    }
    static Got<Header> Get(In& in)
    {
        constexpr const char* NO_FIT = "the header's fields do not fit";
        Header h;
        std::optional<std::string> kit = in.Text();
        std::optional<std::string> game = in.Text();
        const std::uint64_t count = in.Varint();
        if (!kit || !game || !in.ok || count > MAX_ARGUMENTS)
            return NO_FIT;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::optional<std::string> word = in.Text();
            if (!word)
                return NO_FIT;
            h.arguments.push_back(std::move(*word));
        }
        h.kitVersion = std::move(*kit);
        h.game = std::move(*game);
        return h;
    }
};

// ---------------------------------------------------------------------------------------------------
// The dispatchers over the codecs.

// One record's bytes, from the observation and clock reading before it (both updated).
std::string EncodeRecord(const Record& record, Context& context)
{
    Out out;
    std::visit([&](const auto& r) { Codec<std::decay_t<decltype(r)>>::Put(out, r, context); }, record);
    return std::move(out.bytes);
}

std::string EncodeHeader(const Header& header)
{
    Out out;
    Codec<Header>::Put(out, header);
    return std::move(out.bytes);
}

// One record decoded (or the observation and clock pair of a short step), or the problem with it.
struct Decoded {
    std::optional<Record> first;
    std::optional<Record> second;
    std::optional<Header> header;
    std::string problem;
};

Decoded Problem(std::string what)
{
    Decoded d;
    d.problem = std::move(what);
    return d;
}

// A codec's answer as Decoded.
template <typename T> Decoded Made(Got<T> got)
{
    Decoded d; // The one object returned, so that it is built in place.
    if (const char* const* problem = std::get_if<const char*>(&got))
        d.problem = *problem;
    else if constexpr (std::is_same_v<T, Header>)
        d.header = std::move(std::get<T>(got));
    else
        d.first = std::move(std::get<T>(got));
    return d;
}

// A record kind's fields that run past the block are named so before anything they hold.
template <typename T> Decoded Checked(In& in, Got<T> got)
{
    if (!in.ok)
        return Problem("its fields run past its block");
    return Made<T>(std::move(got));
}

template <typename T> Decoded DecodeAs(In& in, Context& context)
{
    return Checked<T>(in, Codec<T>::Get(in, context));
}

using Decoder = Decoded (*)(In&, Context&);

// Which codec reads a kind byte below SHORT_STEP: every Record kind's, the clock's step and the
// header's.
constexpr std::array<Decoder, SHORT_STEP> DECODERS = [] {
    std::array<Decoder, SHORT_STEP> table{};
    // A kind byte taken twice, or one of the short step's, stops the build here.
    const auto add = [&](char kind, Decoder decoder) {
        const auto at = static_cast<unsigned char>(kind);
        if (at >= SHORT_STEP || table[at] != nullptr)
            throw "a kind byte that is taken already or a short step's";
        table[at] = decoder;
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (add(Codec<std::variant_alternative_t<I, Record>>::KIND,
             &DecodeAs<std::variant_alternative_t<I, Record>>),
         ...);
    }(std::make_index_sequence<std::variant_size_v<Record>>{});
    add(Codec<Clock>::STEP_KIND,
        [](In& in, Context& context) { return Checked<Clock>(in, Codec<Clock>::GetStep(in, context)); });
    add(Codec<Header>::KIND, [](In& in, Context&) { return Made<Header>(Codec<Header>::Get(in)); });
    return table;
}();

// A short step byte: an observation step of up to SHORT_OBSERVATION_STEPS and a clock step, in the
// order bit 6 tells.
Decoded ShortStep(unsigned byte, Context& context)
{
    Decoded d = Made<Clock>(Codec<Clock>::StepBy(byte & SHORT_CLOCK_STEPS, context));
    if (!d.first)
        return d;
    if (const std::uint64_t observationStep = (byte >> 4) & SHORT_OBSERVATION_STEPS; observationStep != 0) {
        context.observation += observationStep; // At most 3: a wrap shows as a step back to the scan.
        if ((byte & SHORT_CLOCK_FIRST) != 0)
            d.second = Observed{context.observation};
        else
            d.second = std::exchange(d.first, Observed{context.observation});
    }
    return d;
}

// Decodes one record from in; the observation and clock reading before it are updated.
Decoded DecodeRecord(In& in, Context& context)
{
    const unsigned kind = in.U8();
    if (kind >= SHORT_STEP)
        return ShortStep(kind, context);
    if (const Decoder decode = DECODERS[kind])
        return decode(in, context);
    return Problem("unknown record kind " + std::to_string(kind));
}

std::string Where(std::uint64_t record, std::uint64_t offset)
{
    return "record " + std::to_string(record) + " at byte " + std::to_string(offset) + ": ";
}

std::string BlockWhere(std::uint64_t offset, std::uint64_t firstRecord)
{
    return "the block at byte " + std::to_string(offset) + " (from record " + std::to_string(firstRecord) +
           "): ";
}

} // namespace

// For the kinds whose codec says they carry one.
std::uint64_t* ObservationIn(Record& record)
{
    return std::visit(
        [](auto& r) -> std::uint64_t* {
            if constexpr (Codec<std::decay_t<decltype(r)>>::OBSERVATION)
                return &r.observation;
            else
                return nullptr;
        },
        record);
}

std::uint64_t FileDigest(std::string_view bytes, std::uint64_t digest)
{
    for (const char c : bytes) {
        digest ^= static_cast<unsigned char>(c);
        digest *= 1099511628211ull;
    }
    return digest;
}

std::uint64_t PictureDigest(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                            std::int32_t stride)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return 0;
    // Four lanes of multiply and rotate over pixel pairs, folded at the end: several times the speed
    // of a byte-wise digest, which a large picture every few seconds of play would feel.
    constexpr std::uint64_t M = 0x9E3779B97F4A7C15ull;
    std::uint64_t lane[4] = {M, M ^ 1, M ^ 2, M ^ 3};
    const auto mix = [](std::uint64_t h, std::uint64_t v) {
        h ^= v * 0xC2B2AE3D27D4EB4Full;
        h = (h << 31) | (h >> 33);
        return h * M;
    };
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        std::int32_t x = 0;
        for (; x + 8 <= width; x += 8)
            for (int i = 0; i < 4; ++i)
                lane[i] = mix(lane[i], row[x + 2 * i] | static_cast<std::uint64_t>(row[x + 2 * i + 1]) << 32);
        for (; x < width; ++x)
            lane[0] = mix(lane[0], row[x]);
    }
    std::uint64_t h = static_cast<std::uint64_t>(width) << 32 | static_cast<std::uint32_t>(height);
    for (std::uint64_t l : lane)
        h = mix(h, l);
    return h == 0 ? 1 : h;
}

void Apply(std::string& file, const Piece& piece)
{
    if (piece.bytes.empty())
        return;
    const auto end = static_cast<std::size_t>(piece.offset) + piece.bytes.size();
    if (file.size() < end)
        file.resize(end);
    file.replace(static_cast<std::size_t>(piece.offset), piece.bytes.size(), piece.bytes);
}

void Writer::Begin(const Header& header)
{
    Out out;
    out.bytes.append(MAGIC);
    out.U8(static_cast<std::uint8_t>(FORMAT_VERSION));
    out.U8(static_cast<std::uint8_t>(FORMAT_VERSION >> 8));
    closed_ = std::move(out.bytes);
    closedAt_ = 0;
    // A block of its own, so that a recording cut anywhere later still names its game.
    closed_ += Framed(EncodeHeader(header));
    changed_ = true;
}

// An observation and a clock reading that come one after the other, in either order, share a byte:
// the first of them waits for the next record.
void Writer::Add(const Record& record)
{
    const auto shortStep = [](std::uint64_t observationStep, std::uint64_t clockStep, unsigned order) {
        return std::string(1, static_cast<char>(SHORT_STEP | order | observationStep << 4 | clockStep));
    };
    if (const auto* o = std::get_if<Observed>(&record)) {
        if (heldClock_ && o->observation - context_.observation <= SHORT_OBSERVATION_STEPS) {
            const std::uint64_t clockStep = *ClockStep(context_.clock, *heldClock_);
            Put(shortStep(o->observation - context_.observation, clockStep, SHORT_CLOCK_FIRST));
            context_.observation = o->observation;
            context_.clock = std::exchange(heldClock_, std::nullopt);
            return;
        }
        PutHeld();
        heldObserved_ = o->observation;
        changed_ = true;
        return;
    }
    if (const auto* c = std::get_if<Clock>(&record)) {
        const std::optional<std::uint64_t> clockStep =
            ClockStep(heldClock_ ? heldClock_ : context_.clock, c->time);
        const bool small = clockStep && *clockStep <= SHORT_CLOCK_STEPS;
        if (heldObserved_ && *heldObserved_ - context_.observation <= SHORT_OBSERVATION_STEPS && small) {
            Put(shortStep(*heldObserved_ - context_.observation, *clockStep, 0));
            context_.observation = *std::exchange(heldObserved_, std::nullopt);
            context_.clock = c->time;
            return;
        }
        PutHeld();
        if (small) {
            heldClock_ = c->time;
            changed_ = true;
            return;
        }
    }
    PutHeld();
    Put(EncodeRecord(record, context_));
}

void Writer::PutHeld()
{
    if (heldObserved_) {
        const Observed held{*heldObserved_};
        heldObserved_.reset();
        Put(EncodeRecord(held, context_));
    }
    if (heldClock_) {
        const Clock held{*heldClock_};
        heldClock_.reset();
        Put(EncodeRecord(held, context_));
    }
}

void Writer::Put(const std::string& record)
{
    open_ += record;
    changed_ = true;
    if (open_.size() >= BLOCK_BYTES) {
        closed_ += Framed(open_);
        open_.clear();
    }
}

std::string Writer::Framed(const std::string& records) const
{
    Out out;
    out.U32(static_cast<std::uint32_t>(records.size()));
    out.U32(BlockCheck(records));
    out.bytes += records;
    return std::move(out.bytes);
}

Piece Writer::Take()
{
    PutHeld();
    Piece piece;
    if (!changed_)
        return piece;
    piece.offset = closedAt_;
    piece.bytes = std::move(closed_);
    closed_.clear();
    closedAt_ += piece.bytes.size();
    if (!open_.empty())
        piece.bytes += Framed(open_);
    changed_ = false;
    return piece;
}

std::size_t Writer::Pending() const
{
    return closed_.size() + open_.size() + (open_.empty() ? 0 : BLOCK_HEAD_BYTES);
}

std::string Encode(const Header& header, const std::vector<Record>& records)
{
    Writer w;
    w.Begin(header);
    std::string file;
    for (const Record& r : records)
        w.Add(r);
    Apply(file, w.Take());
    return file;
}

Cursor::Cursor(std::string_view bytes) : bytes_(bytes), at_(PREAMBLE_BYTES), blockEnd_(PREAMBLE_BYTES) {}

std::optional<Record> Cursor::Next()
{
    if (queued_) {
        ++number_;
        return std::exchange(queued_, std::nullopt);
    }
    for (;;) {
        if (at_ >= blockEnd_) {
            if (blockEnd_ + BLOCK_HEAD_BYTES > bytes_.size())
                return std::nullopt;
            In head(bytes_.substr(blockEnd_, 4));
            at_ = blockEnd_ + BLOCK_HEAD_BYTES;
            blockEnd_ = at_ + head.U32();
            if (blockEnd_ > bytes_.size())
                return std::nullopt;
        }
        In in(bytes_.substr(at_, blockEnd_ - at_));
        offset_ = at_;
        Decoded d = DecodeRecord(in, context_);
        at_ = blockEnd_ - in.Left();
        ++number_;
        if (d.header)
            continue; // Scanned already.
        if (!d.first)
            return std::nullopt; // Damage the scan has reported; a cursor stops there.
        queued_ = std::move(d.second);
        return std::move(d.first);
    }
}

Scanned Scan(std::string_view bytes)
{
    Scanned s;
    if (bytes.size() < MAGIC.size() || bytes.substr(0, MAGIC.size()) != MAGIC) {
        s.problem = "not a session recording (its first bytes differ)";
        return s;
    }
    if (bytes.size() < PREAMBLE_BYTES) {
        s.problem = "cut short before its format version";
        return s;
    }
    In version(bytes.substr(MAGIC.size(), 2));
    const std::uint16_t v = static_cast<std::uint16_t>(version.U8() | version.U8() << 8);
    if (v != FORMAT_VERSION) {
        s.problem = "format version " + std::to_string(v) + ", this kit reads version " +
                    std::to_string(FORMAT_VERSION);
        return s;
    }

    std::size_t at = PREAMBLE_BYTES;
    std::uint64_t number = 0; // Records read so far.
    Context context;
    const auto damaged = [&](std::string what) {
        s.ending = Ending::Damaged;
        s.problem = std::move(what);
        s.wholeBytes = 0;
        return s;
    };
    const auto cut = [&](std::string what) {
        if (number == 0)
            return damaged("cut short inside its header");
        s.ending = Ending::CutShort;
        s.problem = std::move(what);
        return s;
    };
    for (;;) {
        const std::size_t blockStart = at;
        s.wholeBytes = at;
        const std::size_t left = bytes.size() - at;
        if (left == 0) {
            if (number == 0)
                return damaged("cut short before its header");
            return cut(Where(number + 1, blockStart) + "the recording stops before its end record");
        }
        if (left < BLOCK_HEAD_BYTES)
            return cut(BlockWhere(blockStart, number + 1) + "the recording stops inside this block's head");
        In head(bytes.substr(at, BLOCK_HEAD_BYTES));
        const std::uint32_t length = head.U32();
        const std::uint32_t check = head.U32();
        if (length == 0 || length > MAX_BLOCK_BYTES)
            return damaged(BlockWhere(blockStart, number + 1) + "its length " + std::to_string(length) +
                           " is " + (length == 0 ? "none" : "beyond the limit of " + std::to_string(MAX_BLOCK_BYTES)));
        if (left - BLOCK_HEAD_BYTES < length)
            return cut(BlockWhere(blockStart, number + 1) + "the recording stops inside this block");
        const std::string_view records = bytes.substr(at + BLOCK_HEAD_BYTES, length);
        if (BlockCheck(records) != check)
            return damaged(BlockWhere(blockStart, number + 1) + "damaged (its check does not match its bytes)");
        at += BLOCK_HEAD_BYTES + length;

        In in(records);
        while (in.Left() > 0) {
            const std::uint64_t offset = at - in.Left();
            const std::uint64_t before = context.observation;
            Decoded d = DecodeRecord(in, context);
            const std::string where = Where(number + 1, offset);
            number += d.second ? 2 : 1;
            if (!d.problem.empty())
                return damaged(where + d.problem);
            if (number == 1) {
                if (!d.header)
                    return damaged(where + "the header record is missing");
                s.header = std::move(*d.header);
                continue;
            }
            if (d.header)
                return damaged(where + "a second header record");
            if (context.observation < before)
                return damaged(where + "its observation number runs past the largest");
            // Only the records that carry an observation step it.
            s.lastObservation = context.observation;
            for (std::optional<Record>* r : {&d.first, &d.second}) {
                if (!*r)
                    continue;
                if (auto* e = std::get_if<End>(&**r)) {
                    if (in.Left() != 0 || at != bytes.size())
                        return damaged(where + "records or bytes follow the end record");
                    s.end = *e;
                    s.ending = Ending::Complete;
                    s.problem.clear();
                    s.wholeBytes = at;
                    return s;
                }
                if (auto* e = std::get_if<EndOfInput>(&**r)) {
                    if (s.endOfInput)
                        return damaged(where + "a second end of input");
                    s.endOfInput = e->observation;
                }
                if (auto* c = std::get_if<Charset>(&**r))
                    s.utf8 = c->utf8;
                if (auto* t = std::get_if<TerminalInput>(&**r))
                    s.terminalInput = t->terminal;
            }
        }
    }
}

Parsed Parse(std::string_view bytes)
{
    Parsed p;
    const Scanned s = Scan(bytes);
    p.header = s.header;
    p.ending = s.ending;
    p.problem = s.problem;
    p.end = s.end;
    if (s.ending == Ending::Damaged)
        return p;
    Cursor cursor(bytes.substr(0, s.wholeBytes));
    while (std::optional<Record> r = cursor.Next())
        if (!std::holds_alternative<End>(*r))
            p.records.push_back(std::move(*r));
    return p;
}

} // namespace Kit::Recording
