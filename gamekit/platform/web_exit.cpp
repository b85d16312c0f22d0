// The end of the program in a page: the game's thread jumps back to where it started and runs the
// endings there, for the page is told of the end only once they have run (web_main.c says why).
#include "gamekit/platform/platform.h"

extern "C" {
[[noreturn]] void gamekit_web_exit(int status);
[[noreturn]] void gamekit_web_exit_now(int status);
}

namespace Platform {

void Exit(int status)
{
    gamekit_web_exit(status);
}

void ExitNow(int status)
{
    gamekit_web_exit_now(status);
}

} // namespace Platform
