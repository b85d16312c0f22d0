#include "gamekit/platform/sdl_init.h"

#include <mutex>

namespace Platform {
namespace {

std::mutex& InitLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

bool SdlStartSubSystem(Uint32 flags, std::string& error)
{
    std::lock_guard hold(InitLock());
    // Ctrl-C and friends belong to the kit's terminal handling, not to SDL; whichever subsystem
    // starts first brings up SDL's events, which would install its handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(flags) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

void SdlStopSubSystem(Uint32 flags)
{
    std::lock_guard hold(InitLock());
    SDL_QuitSubSystem(flags);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

} // namespace Platform
