#pragma once
// The console input queue: key events from the terminal and from the graphics window, read by IO.
// Push may be called from any thread; the rest from the game's thread.
#include "gamekit/internal/session.h"
#include "gamekit/platform/keyevent.h"

#include <cstddef>
#include <optional>

namespace Kit::Console {

void Push(const Platform::KeyEvent& event);

// The first waiting event, left in the queue.
std::optional<Platform::KeyEvent> Peek();
// Removes and returns the first waiting event, without waiting.
std::optional<Platform::KeyEvent> TryPop();
// Removes and returns the first event, waiting for one. When no more input can come (the end of a
// piped standard input) it ends the program cleanly with status 0.
Platform::KeyEvent WaitPop();
// Like WaitPop, but returns nothing at the end of input instead of ending the program.
std::optional<Platform::KeyEvent> WaitPopOrEnd();

// The input source says no more events will come (end of standard input).
void MarkEndOfInput();
// Wakes every wait on the queue, so that it sees an end of the program asked from another thread
// (AskToEnd). Any thread.
void Interrupt();
// The input has ended and every event is taken.
bool InputEnded();

// Record or replay the game thread's view of the queue (see the Session module). Called once,
// before anything feeds the queue.
void UseSession(Session::Mode mode);

// How many events wait (tests).
std::size_t Waiting();
// Drops every waiting event (tests).
void Clear();

} // namespace Kit::Console
