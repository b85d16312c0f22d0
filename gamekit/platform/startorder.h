#pragma once
// When a platform's state is built before main: with the kit's module states, ahead of the kit's
// session and start bodies (gamekit/internal/startorder.h), which already call into the platform.
// As an attribute:
//     State g GAMEKIT_STATE_ORDER;
#define GAMEKIT_STATE_ORDER __attribute__((init_priority(1000)))
