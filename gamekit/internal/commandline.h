#pragma once
// The process's command line as the kernel keeps it: the program name, then its arguments.
#include <string>
#include <vector>

namespace CommandLine {

std::vector<std::string> Words();

} // namespace CommandLine
