#pragma once
// The order of the kit's work before main. The module states that are built at run time come first
// (the platform's among them, hence its header), then the session (record or replay), which answers
// what the start bodies read, then the modules' start bodies (raw mode, the key reader, the random
// seed), so that the game's own globals and main find every module started. As attributes:
//     State g GAMEKIT_STATE_ORDER;
//     GAMEKIT_START_ORDER void StartWithTheProgram(...);
#include "gamekit/platform/startorder.h"

#define GAMEKIT_SESSION_ORDER __attribute__((constructor(1500)))
#define GAMEKIT_START_ORDER __attribute__((constructor(2000)))
