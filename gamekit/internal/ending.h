#pragma once
// The one way the kit ends the program on purpose: message to standard error, terminal restored,
// the given exit status.
#include <string>
#include <string_view>

namespace Kit {

// Writes message (if not empty) and a line end to standard error, after what the console holds,
// then exits with status. The modules' finalisers (terminal restore, window) run as the program ends.
// Game thread only.
[[noreturn]] void EndProgram(std::string_view message, int status);

// Writes line and a line end to standard error, after what the console holds. Game thread only.
void WriteErrorLine(std::string_view line);

// Any thread: asks the game thread to end the program as EndProgram(message, status) does, at its
// next look at the console (a key poll or read, which this wakes). The first request counts. One
// that the game thread has not taken within a few seconds ends the program from here instead, the
// terminal restored but the console's unwritten text lost.
void AskToEnd(std::string message, int status);
// Game thread: ends the program when that was asked; returns at once otherwise.
void EndIfAsked();
// Whether the end was asked. Any thread.
bool EndAsked();

} // namespace Kit
