#pragma once
// The one way the kit ends the program on purpose: message to standard error, terminal restored,
// the given exit status.
#include <string_view>

namespace Kit {

// Writes message (if not empty) and a line end to standard error, after what the console holds,
// then exits with status. The modules' finalisers (terminal restore, window) run as the program ends.
// Game thread only.
[[noreturn]] void EndProgram(std::string_view message, int status);

// Writes line and a line end to standard error, after what the console holds. Game thread only.
void WriteErrorLine(std::string_view line);

} // namespace Kit
