#pragma once
// Whether a file exists, before a game opens it (a failed FIO open ends the program).
#include <string_view>

namespace FileSys {

// TRUE when a file or directory of that name exists. The name is relative to the working
// directory, ends at its first 0 and reads every backslash as a slash; no wildcards.
bool Exists(std::string_view name);

} // namespace FileSys
