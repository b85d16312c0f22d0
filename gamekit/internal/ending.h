#pragma once
// The one way the kit ends the program on purpose: message to standard error, terminal restored,
// the given exit status.
#include <string_view>

namespace Kit {

// Writes message (if not empty) and a line end to standard error, then exits with status.
// The modules' finalisers (terminal restore, window) run as the program ends.
[[noreturn]] void EndProgram(std::string_view message, int status);

} // namespace Kit
