#include "StandardSound.h"

#include "gamekit/io.h"
#include "gamekit/sound.h"

#include <string>
#include <string_view>

namespace StandardSound {
namespace {

constexpr std::array<std::string_view, 3> FILE_NAMES = {"boom.wav", "Thx.wav", "Trompa.wav"};

constexpr std::string_view SOUND_ERROR = "Sound ERROR : it seems it was not possible to play the sound";
constexpr std::string_view FILE_NEEDED = "       file need here! ";
constexpr std::string_view CHECK_FILE = "       Check whether you have to file AND it is at the good place";

struct State {
    std::array<SoundRc, 3> gSoundList{}; // Game thread only, like the rest.
    bool gActive = false;
};
State g;

std::size_t IndexOf(SoundEventEn e)
{
    return static_cast<std::size_t>(e);
}

} // namespace

bool InitSound(bool asynchronousSound)
{
    IO::WrLn();
    for (std::size_t e = 0; e < g.gSoundList.size(); ++e) {
        SoundRc& entry = g.gSoundList[e];
        entry.fileName.fill('\0');
        FILE_NAMES[e].copy(entry.fileName.data(), entry.fileName.size() - 1);
        entry.soundFlag = SND_FILENAME + (asynchronousSound ? SND_ASYNC : 0);
    }
    g.gActive = true;
    return true;
}

void PlaySoundEvent(SoundEventEn e)
{
    if (!g.gActive)
        return;
    const SoundRc& entry = g.gSoundList[IndexOf(e)];
    std::string error;
    if (Sound::PlayWave(entry.fileName.data(), (entry.soundFlag & SND_ASYNC) != 0, error))
        return;
    IO::WrStr(SOUND_ERROR);
    IO::WrLn();
    IO::WrStr(FILE_NEEDED);
    IO::WrStr(entry.fileName.data());
    IO::WrLn();
    IO::WrStr(CHECK_FILE);
    IO::WrLn();
}

const SoundRc& SoundOf(SoundEventEn e)
{
    return g.gSoundList[IndexOf(e)];
}

} // namespace StandardSound
