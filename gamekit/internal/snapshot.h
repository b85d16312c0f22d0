#pragma once
// Screenshots of the picture as PNG files.
#include "gamekit/platform/picture.h"

#include <string>

namespace Kit::Snapshot {

// Writes the visible pixels as an 8-bit RGB PNG. On failure returns false with a reason in error.
bool WritePng(const Platform::Picture& picture, const std::string& path, std::string* error = nullptr);

// The numbered files "snapshot-NNN.png" number on from the highest already in their folder, so a run
// never overwrites an earlier one's, and a name that exists in any form (a file, a folder, a link, a
// FIFO) is passed over, never opened.

// With GAMEKIT_SNAPSHOT_DIR set, starts a watcher thread that, on every SIGUSR1, calls grab and
// writes what it returns as the next numbered file in that folder. grab runs on the watcher
// thread and returns false when there is no picture yet. Does nothing without the variable; a second
// call does nothing.
void StartWatching(bool (*grab)(Platform::Picture& out));

// Writes the next numbered snapshot into GAMEKIT_SNAPSHOT_DIR, when set (the one at program end).
void WriteNumbered(const Platform::Picture& picture);

// Writes the next numbered snapshot into the working directory (F12 in the window) and names the file
// in one line on standard error.
void WriteToWorkingDirectory(const Platform::Picture& picture);

// Stops the watcher thread (module finalisation).
void StopWatching();

} // namespace Kit::Snapshot
