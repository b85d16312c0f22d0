// A program that replays a recording of any size to its end, for the replay's memory benchmark
// (bench/replay_memory.py) and the test that its recordings replay.
//
//   bench_replay_memory                      polls as a real-time game does: a clock reading, a look
//                                            at the keys (a key is read), a 10 ms wait; piped input
//                                            used up ends it with status 0
//   bench_replay_memory make FILE BYTES      writes FILE: a whole recording of that program of at
//                                            least BYTES bytes, which its replay plays to its end
//
// The program prints and draws nothing, so the recording's end holds the console digest of no text
// and no picture, and its pauses are its waits and key reads.
#include "gamekit/internal/keyevent.h"
#include "gamekit/io.h"
#include "gamekit/lib.h"
#include "gamekit/sysclock.h"

#include "gamekit/internal/recording.h"
#include "gamekit/internal/session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// As a player who presses a key about once a second, with the kit's checkpoint every 5 s of play.
constexpr std::uint64_t FRAMES_A_KEY = 97;
constexpr std::uint64_t FRAMES_A_CHECKPOINT = 500;

void Play()
{
    for (;;) {
        SysClock::DateTime now{};
        SysClock::GetClock(now);
        if (IO::KeyPressed())
            (void)IO::RdKey(); // At the end of input this read ends the program.
        Lib::Delay(10);
    }
}

// The clock 10 ms later: days roll over, as a recording of many days would hold them.
void Tick(SysClock::DateTime& t)
{
    if (++t.fractions < 100)
        return;
    t.fractions = 0;
    if (++t.second < 60)
        return;
    t.second = 0;
    if (++t.minute < 60)
        return;
    t.minute = 0;
    if (++t.hour < 24)
        return;
    t.hour = 0;
    if (++t.day <= 28)
        return;
    t.day = 1;
    if (++t.month <= 12)
        return;
    t.month = 1;
    ++t.year;
}

// A piece of the writer's at its place in the file: the open block is written again, longer, at the
// same place, so the file is never held whole.
bool Put(std::FILE* out, const Kit::Recording::Piece& piece)
{
    return std::fseek(out, static_cast<long>(piece.offset), SEEK_SET) == 0 &&
           std::fwrite(piece.bytes.data(), 1, piece.bytes.size(), out) == piece.bytes.size();
}

// The records in the order the kit writes them while the program plays: a frame's clock reading,
// the key that joins at its look at the keys, and at its wait how far the looks came (and now and
// then a checkpoint). Written in one go, how far the looks came shares the clock's byte, so a frame
// is about one byte: the most records a byte, the most work a byte for the replay.
bool Make(const char* path, std::uint64_t bytes, std::string_view name)
{
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "bench_replay_memory: cannot create %s: %s\n", path, std::strerror(errno));
        return false;
    }
    Kit::Recording::Writer w;
    w.Begin({std::string(Kit::Session::KIT_VERSION), std::string(name), {}});
    w.Add(Kit::Recording::Charset{false});
    w.Add(Kit::Recording::TerminalInput{false});
    bool ok = true;
    std::uint64_t taken = 0; // The file's bytes before the writer's open block.
    SysClock::DateTime clock{2027, 1, 1, 0, 0, 0, 0, -60, false};
    // The kit looks at the keys once as it starts. A look at the keys that finds none takes a second
    // look (for the end of input); one that finds a key is followed by the read's look.
    std::uint64_t observation = 1;
    std::uint64_t pauses = 0;
    std::uint64_t frames = 1; // With the last.
    for (std::uint64_t frame = 0; taken + w.Pending() < bytes; ++frame, ++frames) {
        w.Add(Kit::Recording::Clock{clock});
        if (frame % FRAMES_A_KEY == FRAMES_A_KEY - 1) {
            w.Add(Kit::Recording::Key{observation + 1,
                                      Kit::MakeKeyEvent(Platform::VirtualKey::Other, 30, 'a')});
            ++pauses; // The read.
        }
        observation += 2;
        ++pauses; // The wait.
        if (pauses / FRAMES_A_CHECKPOINT != (pauses - 1) / FRAMES_A_CHECKPOINT)
            w.Add(Kit::Recording::Checkpoint{{pauses, 0, Kit::Recording::FILE_DIGEST_START, 0}});
        w.Add(Kit::Recording::Observed{observation});
        Tick(clock);
        if (w.Pending() >= (1u << 20)) {
            const Kit::Recording::Piece piece = w.Take();
            ok = ok && Put(out, piece);
            taken = piece.offset + piece.bytes.size() - w.Pending(); // The open block comes again.
        }
    }
    // The last frame: its look at the keys finds the input at its end, and the read after it ends
    // the program.
    w.Add(Kit::Recording::Clock{clock});
    w.Add(Kit::Recording::EndOfInput{observation + 1});
    w.Add(Kit::Recording::Observed{observation + 2});
    ++pauses;
    w.Add(Kit::Recording::End{{pauses, 0, Kit::Recording::FILE_DIGEST_START, 0}});
    ok = Put(out, w.Take()) && ok;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "bench_replay_memory: cannot write %s: %s\n", path, std::strerror(errno));
        return false;
    }
    std::printf("%llu frames of 10 ms\n", static_cast<unsigned long long>(frames));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "make") == 0) {
        char* end = nullptr;
        const unsigned long long bytes = std::strtoull(argv[3], &end, 10);
        if (end == argv[3] || *end != '\0') {
            std::fprintf(stderr, "bench_replay_memory: \"%s\" is no size in bytes\n", argv[3]);
            return 2;
        }
        const std::string_view self(argv[0]);
        const std::size_t slash = self.rfind('/');
        return Make(argv[2], bytes, slash == std::string_view::npos ? self : self.substr(slash + 1)) ? 0 : 1;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: bench_replay_memory [make FILE BYTES]\n");
        return 2;
    }
    Play();
}
