#pragma once
// Files by name: whether one exists, before a game opens it (a failed FIO open ends the program), and
// renaming and removing one. Names are relative to the working directory, end at their first 0 and
// read every backslash as a slash; no wildcards. In a replay the changes stay the replay's own (see
// FIO): the folder it runs in is left as it was.
#include <string_view>

namespace FileSys {

// TRUE when a file or directory of that name exists.
bool Exists(std::string_view name);

// The file from now has the name to, in one step, replacing a file of that name. FALSE, with nothing
// changed, when from is missing or no regular file (a folder, a device, a FIFO keeps its name), or
// the system refuses.
bool Rename(std::string_view from, std::string_view to);

// Removes the file (not a folder). FALSE when there is none or the system refuses.
bool Remove(std::string_view name);

} // namespace FileSys
