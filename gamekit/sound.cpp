#include "gamekit/sound.h"

#include "gamekit/internal/session.h"
#include "gamekit/platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace Sound {
namespace {

// Why a sound did not play is for whoever looks into it, not for the player, who gets the game's own
// lines: it is written only when GAMEKIT_DEBUG asks for it (set, and not 0).
void ReportWhenAsked(const std::string& error)
{
    const char* debug = std::getenv("GAMEKIT_DEBUG");
    if (debug == nullptr || *debug == '\0' || std::strcmp(debug, "0") == 0)
        return;
    std::fprintf(stderr, "Sound: %s\n", error.c_str());
    std::fflush(stderr);
}

} // namespace

bool PlayWave(const char* path, bool async, std::string& error)
{
    // A sound played to its end is a wait, and a failure's reason goes to standard error: what the
    // game wrote comes first in both cases.
    Platform::FlushOutput();
    Kit::Session::Pause();
    if (const std::optional<bool> played = Kit::Session::ReplayedSound()) {
        if (!*played) {
            error = "it could not be played when the session was recorded";
            ReportWhenAsked(error);
        }
        return *played;
    }
    const bool played = Platform::PlayWave(path, async, error);
    Kit::Session::RecordSound(played);
    if (!played)
        ReportWhenAsked(error);
    return played;
}

} // namespace Sound
