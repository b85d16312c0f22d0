// The sound part of the platform layer over SDL2: a WAV file read and checked by the kit, converted
// to the device's format and queued on one output device that stays open until the program ends.
#include "gamekit/platform/platform.h"
#include "gamekit/platform/sdl_init.h"
#include "gamekit/platform/startorder.h"
#include "gamekit/platform/wavefile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {
namespace {

// A synchronous play waits at most this much beyond the sound's own length (a device that does not
// drain, such as a stalled driver, must not hang the game).
constexpr Uint32 DRAIN_SLACK_MS = 2000;
constexpr Uint32 DRAIN_POLL_MS = 5;

struct WaveFree {
    void operator()(Uint8* p) const { SDL_FreeWAV(p); }
};

struct Sound {
    SDL_AudioSpec spec{};
    std::vector<Uint8> samples; // In spec's format.
};

struct State {
    std::mutex lock;              // Guards every field below; held for a whole PlayWave.
    bool started = false;         // The audio subsystem is up and the device open.
    SDL_AudioDeviceID device = 0; // Valid while started.
    SDL_AudioSpec deviceSpec{};   // What the device plays; valid while started.
    bool finaliserSet = false;
    bool alsaQuietened = false;
};
State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

std::uint32_t Le32(const std::vector<Uint8>& b, std::size_t at)
{
    return b[at] | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}

// SDL plays what there is of a cut-off data chunk (and its hint against that is lost at every
// SDL_Quit); a damaged file should say so. False only when a data chunk runs past the file's end;
// anything else that is wrong is left to SDL's own checks.
bool DataChunkFits(const std::vector<Uint8>& b)
{
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return true;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::uint64_t size = Le32(b, at + 4);
        if (std::memcmp(b.data() + at, "data", 4) == 0)
            return at + 8 + size <= b.size();
        at += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
    return true;
}

bool LoadWave(const char* path, Sound& sound, std::string& error)
{
    std::vector<Uint8> bytes;
    if (!ReadWaveFile(path, bytes, error))
        return false;
    if (bytes.empty()) {
        error = std::string("\"") + path + "\" is not a valid wave file: it is empty";
        return false;
    }
    // SDL also takes a file that lacks its RIFF header and then trusts a data chunk's size however
    // large (a damaged file had it ask for 4 GB); every wave file the games play has the header.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = std::string("\"") + path + "\" is not a valid wave file: it has no RIFF WAVE header";
        return false;
    }
    if (!DataChunkFits(bytes)) {
        error = std::string("\"") + path + "\" is not a valid wave file: its sound data is cut off";
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) {
        error = std::string("cannot read \"") + path + "\": " + SDL_GetError();
        return false;
    }
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV_RW(rw, 1, &sound.spec, &buffer, &length) == nullptr) {
        error = std::string("\"") + path + "\" is not a valid wave file: " + SDL_GetError();
        return false;
    }
    const std::unique_ptr<Uint8, WaveFree> owned(buffer);
    if (length == 0) {
        error = std::string("\"") + path + "\" holds no sound";
        return false;
    }
    sound.samples.assign(buffer, buffer + length);
    return true;
}

// Whether SDL may try its ALSA driver: SDL_AUDIODRIVER unset, or naming it among others.
bool AlsaMayBeTried()
{
    const char* requested = std::getenv("SDL_AUDIODRIVER");
    if (requested == nullptr || *requested == '\0')
        return true;
    std::string lower(requested); // SDL matches driver names without regard to case.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.find("alsa") != std::string::npos;
}

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library writes a line on standard error for every step of a failed device probe (a dozen on
// a machine without sound) ahead of the game's own lines, and SDL, which loads it, does not stop
// that. The library is loaded here first, so SDL finds this same copy, and its messages go nowhere:
// the reason SDL gives still reaches the caller. Kept loaded for the program's life, so the quiet
// handler stays in place across every start of SDL audio.
void QuietAlsa()
{
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (g.alsaQuietened || !AlsaMayBeTried())
        return;
    g.alsaQuietened = true;
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return; // SDL will not find it either.
    const auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(library, "snd_lib_error_set_handler"));
    if (setHandler != nullptr)
        setHandler(IgnoreAlsaMessage);
}

// Starts audio and opens the device, in the format of the first sound played.
bool StartDevice(const SDL_AudioSpec& wanted, std::string& error)
{
    if (g.started)
        return true;
    QuietAlsa();
    std::string reason;
    if (!SdlStartSubSystem(SDL_INIT_AUDIO, reason)) {
        error = "cannot start SDL audio: " + reason;
        return false;
    }
    SDL_AudioSpec want = wanted;
    want.samples = 2048;
    want.callback = nullptr; // Sound is queued, not pulled.
    want.userdata = nullptr;
    g.device = SDL_OpenAudioDevice(nullptr, 0, &want, &g.deviceSpec, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (g.device == 0) {
        error = std::string("no sound device: ") + SDL_GetError();
        SdlStopSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    g.started = true;
    if (!g.finaliserSet) {
        g.finaliserSet = true;
        std::atexit(AudioStop);
    }
    return true;
}

bool ConvertToDevice(Sound& sound, std::string& error)
{
    SDL_AudioCVT cvt;
    const int built = SDL_BuildAudioCVT(&cvt, sound.spec.format, sound.spec.channels, sound.spec.freq,
                                        g.deviceSpec.format, g.deviceSpec.channels, g.deviceSpec.freq);
    if (built < 0) {
        error = std::string("cannot convert the sound to the device's format: ") + SDL_GetError();
        return false;
    }
    if (built == 0)
        return true;
    const std::size_t length = sound.samples.size();
    sound.samples.resize(length * static_cast<std::size_t>(cvt.len_mult));
    cvt.buf = sound.samples.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) != 0) {
        error = std::string("cannot convert the sound to the device's format: ") + SDL_GetError();
        return false;
    }
    sound.samples.resize(static_cast<std::size_t>(cvt.len_cvt));
    return true;
}

Uint32 DurationMs(std::size_t bytes, const SDL_AudioSpec& spec)
{
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(SDL_AUDIO_BITSIZE(spec.format) / 8) *
                                     (spec.channels == 0 ? 1 : spec.channels);
    if (frameBytes == 0 || spec.freq <= 0)
        return 0;
    return static_cast<Uint32>(bytes / frameBytes * 1000 / static_cast<std::uint64_t>(spec.freq));
}

} // namespace

bool PlayWave(const char* path, bool async, std::string& error)
{
    if (!WaveNamed(path, error))
        return false;
    std::lock_guard hold(g.lock);
    Sound sound;
    if (!LoadWave(path, sound, error) || !StartDevice(sound.spec, error) || !ConvertToDevice(sound, error))
        return false;
    SDL_ClearQueuedAudio(g.device);
    if (SDL_QueueAudio(g.device, sound.samples.data(), static_cast<Uint32>(sound.samples.size())) != 0) {
        error = std::string("cannot play \"") + path + "\": " + SDL_GetError();
        return false;
    }
    SDL_PauseAudioDevice(g.device, 0);
    if (async)
        return true;
    const Uint32 limit = SDL_GetTicks() + DurationMs(sound.samples.size(), g.deviceSpec) + DRAIN_SLACK_MS;
    while (SDL_GetQueuedAudioSize(g.device) > 0 && static_cast<Sint32>(limit - SDL_GetTicks()) > 0)
        SDL_Delay(DRAIN_POLL_MS);
    return true;
}

void AudioStop()
{
    std::lock_guard hold(g.lock);
    if (!g.started)
        return;
    g.started = false;
    SDL_CloseAudioDevice(g.device);
    g.device = 0;
    SdlStopSubSystem(SDL_INIT_AUDIO);
}

} // namespace Platform
