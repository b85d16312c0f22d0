#pragma once
// SDL's subsystem start and stop change process-wide state, and the window (graph server thread) and
// the sound (game thread) start and stop theirs on different threads. Both go through these.
// Included only by the SDL platform files.
#include <SDL.h>

#include <string>

namespace Platform {

// Sets the hints the kit wants before any subsystem starts, then starts the given one.
// False with SDL's reason in error.
bool SdlStartSubSystem(Uint32 flags, std::string& error);
// Stops one subsystem, and SDL as a whole once no subsystem is left, so that SDL frees what it keeps
// for the whole process (its message-bus connection, for one).
void SdlStopSubSystem(Uint32 flags);

} // namespace Platform
