#pragma once
// The program's command-line arguments: the words after the program's own name, numbered from 0.
// Read from the process itself, so main() has nothing to pass on.
#include <cstdint>
#include <span>

namespace ProgEnv {

std::uint32_t ArgNumber();
// Argument n into s: at most s.size() and at most 4096 characters, ended by 0 when there is room.
// For n >= ArgNumber(), s becomes the empty text.
void GetArg(std::uint32_t n, std::span<char> s);

} // namespace ProgEnv
