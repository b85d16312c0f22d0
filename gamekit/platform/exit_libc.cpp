// The end of a program that starts and ends as the C library runs it: the native programs, and the
// headless programs built for a page, whose main is the runtime's own.
#include "gamekit/platform/platform.h"

#include <cstdlib>

namespace Platform {

void Exit(int status)
{
    std::exit(status);
}

void ExitNow(int status)
{
    std::_Exit(status);
}

} // namespace Platform
