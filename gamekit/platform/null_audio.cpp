// The headless sound for unit tests: nothing is heard; each request is recorded. A file that cannot
// be read, or that does not start like a wave file, fails as it would on a real device.
#include "gamekit/platform/null_audio_control.h"
#include "gamekit/platform/platform.h"
#include "gamekit/platform/regularfile.h"

#include <array>
#include <cstring>
#include <mutex>
#include <optional>

namespace NullAudio {
namespace {

struct State {
    std::mutex lock;
    std::vector<PlayRecord> played;      // Guarded by lock.
    std::optional<std::string> failNext; // Guarded by lock.
};

State& Get()
{
    static State state;
    return state;
}

bool LooksLikeWave(const char* path, std::string& error)
{
    // Only a regular file: a FIFO in its place would hold the read up.
    const int fd = Platform::OpenRegularFile(path, O_RDONLY);
    if (fd < 0) {
        error = std::string("cannot open \"") + path + "\"";
        return false;
    }
    std::array<char, 12> head{};
    ssize_t got = -1;
    do {
        got = ::read(fd, head.data(), head.size());
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got != static_cast<ssize_t>(head.size()) || std::memcmp(head.data(), "RIFF", 4) != 0 ||
        std::memcmp(head.data() + 8, "WAVE", 4) != 0) {
        error = std::string("\"") + path + "\" is not a valid wave file";
        return false;
    }
    return true;
}

} // namespace

void Reset()
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    g.played.clear();
    g.failNext.reset();
}

std::vector<PlayRecord> Played()
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    return g.played;
}

void FailNextPlay(std::string reason)
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    g.failNext = std::move(reason);
}

} // namespace NullAudio

namespace Platform {

bool PlayWave(const char* path, bool async, std::string& error)
{
    NullAudio::State& g = NullAudio::Get();
    std::lock_guard hold(g.lock);
    NullAudio::PlayRecord record{path == nullptr ? "" : path, async, false};
    if (g.failNext) {
        error = *g.failNext;
        g.failNext.reset();
    } else if (path != nullptr) {
        record.played = NullAudio::LooksLikeWave(path, error);
    } else {
        error = "no wave file named";
    }
    g.played.push_back(record);
    return record.played;
}

void AudioStop() {}

} // namespace Platform
