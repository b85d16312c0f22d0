#include "gamekit/sound.h"

#include "gamekit/internal/session.h"
#include "gamekit/platform/platform.h"

#include <optional>

namespace Sound {

bool PlayWave(const char* path, bool async, std::string& error)
{
    // A sound played to its end is a wait, and a failure's reason goes to standard error: what the
    // game wrote comes first in both cases.
    Platform::FlushOutput();
    Session::FlushRecording();
    if (const std::optional<bool> played = Session::ReplayedSound()) {
        if (!*played)
            error = "it could not be played when the session was recorded";
        return *played;
    }
    const bool played = Platform::PlayWave(path, async, error);
    Session::RecordSound(played);
    return played;
}

} // namespace Sound
