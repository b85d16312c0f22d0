#pragma once
// Test hooks of the overlay. Never used by games.

namespace Kit::OverlayTesting {

// Writes go to the overlay as in a replay (on), or to the folder again (off); either way the overlay
// starts empty.
void Use(bool on);
// The overlay's files are made in $TMPDIR (or /tmp) and unlinked at once, as where the system has no
// files in memory, instead of in memory.
void UseTemporaryFiles(bool on);

} // namespace Kit::OverlayTesting
