#pragma once
// When a platform's state is built before main: with the kit's module states, ahead of the kit's
// session and start bodies (gamekit/internal/startorder.h), which already call into the platform.
// As an attribute:
//     State g GAMEKIT_STATE_ORDER;
#define GAMEKIT_STATE_ORDER __attribute__((init_priority(1000)))

namespace Platform {

// A state built with the others and never destroyed, for a state that threads of the page still use
// after the program's endings have run:
//     Kept<State> kept GAMEKIT_STATE_ORDER;
//     State& g = kept.state;
template <class T> union Kept {
    T state;
    Kept() : state() {}
    ~Kept() {}
};

} // namespace Platform
