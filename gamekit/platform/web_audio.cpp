// The sound part of the web platform: a PCM wave file read and checked here, its samples handed to
// the page, which plays them through its audio output. Browsers start audio only after the player
// has pressed a key or clicked on the page; a sound asked for before that plays from then on.
#include "gamekit/platform/platform.h"
#include "gamekit/platform/startorder.h"
#include "gamekit/platform/wavefile.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace Platform {
namespace {

constexpr std::uint16_t FORMAT_PCM = 1;

struct Wave {
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
    std::size_t dataAt = 0;
    std::size_t dataBytes = 0;
};

struct State {
    std::mutex lock; // Held for a whole PlayWave.
};
State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

std::uint32_t Le16(const std::vector<unsigned char>& b, std::size_t at)
{
    return b[at] | (std::uint32_t{b[at + 1]} << 8);
}

std::uint32_t Le32(const std::vector<unsigned char>& b, std::size_t at)
{
    return Le16(b, at) | (Le16(b, at + 2) << 16);
}

// Finds the format and the samples of a RIFF WAVE file of 8- or 16-bit PCM.
bool ParseWave(const char* path, const std::vector<unsigned char>& b, Wave& wave, std::string& error)
{
    const auto invalid = [&](const char* why) {
        error = std::string("\"") + path + "\" is not a valid wave file: " + why;
        return false;
    };
    if (b.empty())
        return invalid("it is empty");
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return invalid("it has no RIFF WAVE header");
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::uint64_t size = Le32(b, at + 4);
        const std::size_t body = at + 8;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            if (size < 16 || body + 16 > b.size())
                return invalid("its format chunk is cut off");
            if (Le16(b, body) != FORMAT_PCM)
                return invalid("its samples are not plain PCM");
            wave.channels = static_cast<std::uint16_t>(Le16(b, body + 2));
            wave.rate = Le32(b, body + 4);
            wave.bits = static_cast<std::uint16_t>(Le16(b, body + 14));
            if (wave.channels < 1 || wave.channels > 2 || wave.rate < 3000 || wave.rate > 384000 ||
                (wave.bits != 8 && wave.bits != 16))
                return invalid("its format is not one of mono or stereo, 8 or 16 bits");
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            if (!haveFormat)
                return invalid("its sound data comes before its format");
            if (body + size > b.size())
                return invalid("its sound data is cut off");
            wave.dataAt = body;
            wave.dataBytes = static_cast<std::size_t>(size);
            if (wave.dataBytes < static_cast<std::size_t>(wave.channels) * wave.bits / 8) {
                error = std::string("\"") + path + "\" holds no sound";
                return false;
            }
            return true;
        }
        at = body + static_cast<std::size_t>(size) + (size & 1);
    }
    return invalid(haveFormat ? "it has no sound data" : "it has no format chunk");
}

void SleepMs(std::uint64_t ms)
{
    timespec remaining{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

} // namespace

bool PlayWave(const char* path, bool async, std::string& error)
{
    if (!WaveNamed(path, error))
        return false;
    std::lock_guard hold(g.lock);
    std::vector<unsigned char> bytes;
    Wave wave;
    if (!ReadWaveFile(path, bytes, error) || !ParseWave(path, bytes, wave, error))
        return false;
    const std::size_t frameBytes = static_cast<std::size_t>(wave.channels) * wave.bits / 8;
    const std::size_t frames = wave.dataBytes / frameBytes;
    const int played = MAIN_THREAD_EM_ASM_INT(
        {
            const page = Module["page"];
            return page && page["playSound"](HEAPU8.slice($0, $0 + $1), $2, $3, $4) ? 1 : 0;
        },
        bytes.data() + wave.dataAt, frames * frameBytes, wave.channels, wave.rate, wave.bits);
    if (played == 0) {
        error = "no sound device: the page has no audio output";
        return false;
    }
    if (!async)
        SleepMs(static_cast<std::uint64_t>(frames) * 1000 / wave.rate);
    return true;
}

void AudioStop()
{
    std::lock_guard hold(g.lock);
    MAIN_THREAD_EM_ASM({
        const page = Module["page"];
        if (page)
            page["stopSound"]();
    });
}

} // namespace Platform
