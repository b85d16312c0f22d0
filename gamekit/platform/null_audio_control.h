#pragma once
// Test-only view of the headless sound (gamekit_platform_null): what was asked to play, and a planned
// failure. Thread-safe.
#include <string>
#include <vector>

namespace NullAudio {

struct PlayRecord {
    std::string path;
    bool async = false;
    bool played = false; // False when the call reported a failure.
};

// Forgets the record and any planned failure.
void Reset();
// Every PlayWave call since Reset, in order.
std::vector<PlayRecord> Played();
// The next PlayWave fails with this reason (once), as a machine without a sound device would.
void FailNextPlay(std::string reason);

} // namespace NullAudio
