#pragma once
// What a replay writes stays in the replay. A replayed session writes its files as the recorded one
// did (blokaz3d saves its high scores and reads them back at the next game), but never into the
// folder it runs in: every file it creates, changes, renames or removes lives in files of the
// overlay's own, which have no name on disk (in a page: names in the page's memory) and end with the
// program, however it ends. Reads look at
// the overlay first, so that the game reads back what it wrote and finds missing what it removed.
//
// Names are the platform's (slashes, no 0); the overlay knows a file by the real path of its folder
// and its own name, so "x", "./x" and "sub/../x" are one file, and a name with ".." or an absolute
// path is the overlay's like any other. Game thread only.
#include <optional>
#include <string>

namespace Kit::Overlay {

// Whether writes go to the overlay: in a replay (or when a test asks).
bool Active();

enum class Access { Read, ReadWrite, Create };

// A descriptor of the overlay's file for that name (its own, to close), or -1 with errno when the
// open fails as it would have in the folder; nothing when the overlay has no say and the caller opens
// the real file. Read: only a file the overlay holds or has removed. ReadWrite: a real file is first
// copied in. Create: a new or emptied file in the overlay.
std::optional<int> Open(const std::string& path, Access access);

// Whether the file exists as the overlay sees it; nothing when the overlay holds nothing of that name.
std::optional<bool> Exists(const std::string& path);

// The file from now has the name to (a file there is replaced): 0, or the errno of the failure;
// nothing when the overlay is not active.
std::optional<int> Rename(const std::string& from, const std::string& to);

// The file is gone: 0, or the errno of the failure; nothing when the overlay is not active.
std::optional<int> Remove(const std::string& path);

} // namespace Kit::Overlay
