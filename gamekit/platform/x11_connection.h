#pragma once
// The X connection under SDL's x11 driver, kept from ending the program. Xlib's own handlers end the
// process with exit() on whichever thread meets the trouble: a window destroyed by another client
// (BadWindow) or a lost X server. Here a refusal about our window only marks it lost, and a lost
// connection jumps back out of the SDL call that met it, so that the kit ends the program itself.
// The X headers stay in x11_connection.cpp: their macros (None, Expose) clash with the kit's names.
// Graph server thread only, apart from what says otherwise. Included only by the SDL platform files.
#include <SDL.h>

namespace Platform::X11 {

// After SDL's video has started: installs the handlers (once) when the driver is x11, and asks SDL
// for the X events themselves, where our window's destruction shows. False for other drivers.
bool Watch();

// The window SDL opened (its X window is the one the handlers look after), and its close.
void WindowOpened(SDL_Window* window);
// Just before SDL destroys the window, inside a guarded call.
void BeforeDestroy();
// Takes the X server's answers to everything asked of the window, inside a guarded call: refusals
// still to come must meet our handler, not Xlib's, which SDL puts back as its video ends.
void Settle();
void WindowClosed();

// True once: the open window was destroyed by another client, as an X event or a refusal told.
bool TakeWindowLost(const SDL_Event* event);

// The connection broke: no SDL video call may be made again.
bool ConnectionLost();

// The connection's file descriptor for waiting on X events; -1 when not on x11 or it broke.
int ConnectionFd();

// Runs call(data) unless the connection is lost; false when it is, or broke during the call. Not
// nested.
bool Guarded(void (*call)(void*), void* data);

template <typename Call> bool Guard(Call&& call)
{
    return Guarded([](void* data) { (*static_cast<Call*>(data))(); }, &call);
}

} // namespace Platform::X11
