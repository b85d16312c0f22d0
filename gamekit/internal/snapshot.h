#pragma once
// Screenshots of the picture as PNG files.
#include "gamekit/internal/picture.h"

#include <string>

namespace Snapshot {

// Writes the visible pixels as an 8-bit RGB PNG. On failure returns false with a reason in error.
bool WritePng(const Kit::Picture& picture, const std::string& path, std::string* error = nullptr);

// With GAMEKIT_SNAPSHOT_DIR set, starts a watcher thread that, on every SIGUSR1, calls grab and
// writes what it returns as the next "snapshot-NNN.png" in that folder. grab runs on the watcher
// thread and returns false when there is no picture yet. Does nothing without the variable; a second
// call does nothing.
void StartWatching(bool (*grab)(Kit::Picture& out));

// Writes the next numbered snapshot into GAMEKIT_SNAPSHOT_DIR, when set (the one at program end).
void WriteNumbered(const Kit::Picture& picture);

// Writes the next numbered snapshot into the working directory (F12 in the window).
void WriteToWorkingDirectory(const Kit::Picture& picture);

// Stops the watcher thread (module finalisation).
void StopWatching();

} // namespace Snapshot
