#pragma once
// The console feeder: a reader thread that turns standard input into key events in the console
// queue. A terminal reports presses only: a key that repeats gives key-downs, and one key-up follows
// after a pause without a repeat or before a different key, as a keyboard's would. At the end of
// input it marks the queue ended and stops.
#include <cstdint>

namespace Kit::TerminalInput {

// Starts the reader unless it is running. After the end of input ended it, a new call starts it
// again (tests do so after scripting new input).
void Start();
// Stops the reader and waits for it, which takes at most one of the reader's waits between its checks
// for a stop. Not from the reader itself.
void Stop();

// The pause that settles a lone Escape or an unfinished sequence: the ESCDELAY value in
// milliseconds when it is a whole number from 0 to 5000, else 25. value may be null (unset).
std::int32_t EscapePauseMs(const char* value);

} // namespace Kit::TerminalInput
