#pragma once
// Test-only control of the headless terminal: scripted standard input, collected standard output,
// and a record of the raw-mode calls. Thread-safe: the kit's reader thread reads while a test scripts.
#include <cstdint>
#include <string>
#include <string_view>

namespace NullTerminal {

// Back to the start: not a terminal, no input scripted, no output, no calls recorded.
void Reset();

// What Platform::InputIsTerminal answers (false after Reset).
void SetInputIsTerminal(bool terminal);

// Queues bytes for ReadInput. Each call is one chunk: a read never returns bytes of two chunks, so a
// test can split an escape sequence across reads.
void ScriptInput(std::string_view bytes);
// Once the scripted chunks are read, ReadInput reports the end of input.
void ScriptEndOfInput();

// Everything the program wrote so far, written out or still queued; clears it.
std::string Output();
// Only what was written out so far (the queue stays); clears it.
std::string WrittenOut();
// How many writes took the queued output out since the last call (or Reset).
std::int32_t OutputWrites();

// How often EnterRawMode and RestoreTerminal were called since Reset.
std::int32_t EnterRawModeCalls();
std::int32_t RestoreTerminalCalls();

} // namespace NullTerminal
