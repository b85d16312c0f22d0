#pragma once
// Test hooks of the snapshot writer. Never used by games.

namespace SnapshotTesting {

// Numbering starts again at 001 and a folder problem will be reported again.
void ResetNumbering();

} // namespace SnapshotTesting
