#pragma once
// Test hooks of the session module. Never used by games.
#include <chrono>

namespace Kit::SessionTesting {

// How much play passes between a recording's checkpoints (0: one at every pause).
void SetCheckpointInterval(std::chrono::milliseconds interval);

} // namespace Kit::SessionTesting
