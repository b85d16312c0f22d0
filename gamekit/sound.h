#pragma once
// Wave files through the platform's sound device, for the games' own sound modules. Game thread only.
#include <string>

namespace Sound {

// Plays the WAV file at path (relative to the working directory), replacing any sound still
// playing; async: returns at once while it plays. The console's text goes out first. False with a
// short reason in error when the file cannot be read or played, which also goes to standard error
// when GAMEKIT_DEBUG is set (to anything but 0). A replayed session plays nothing and gives the
// recorded result.
bool PlayWave(const char* path, bool async, std::string& error);

} // namespace Sound
