#pragma once
// Test hooks of the snapshot writer. Never used by games.

namespace Kit::SnapshotTesting {

// A folder problem will be reported again.
void ResetReporting();

} // namespace Kit::SnapshotTesting
