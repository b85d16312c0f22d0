#pragma once
// Test hook of the ProgEnv module. Never used by games.
#include <string>
#include <vector>

namespace Kit::ProgEnvTesting {

// Replaces the arguments read at start (the words after the program name).
void SetArguments(std::vector<std::string> arguments);

} // namespace Kit::ProgEnvTesting
