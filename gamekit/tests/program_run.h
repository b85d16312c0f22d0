#pragma once
// Runs a game program headless in a folder of its own with piped keys, as the games' damaged-data
// tests do. Several runs may be started before any is collected, so slow starts overlap.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace ProgramRun {

struct Started {
    pid_t pid = -1;
    int output = -1; // The read end of the program's standard output.
    std::chrono::steady_clock::time_point start;
};

struct Result {
    bool ended = false; // Within the limit; a program past it is killed.
    int status = -1;    // waitpid's status, when it ended.
    std::string output;
    double seconds = 0;
};

// The program in folder, SDL headless, with keys as its whole standard input; snapshots (when not
// empty) receives its picture at the end. environment: more NAME=VALUE settings for it.
Started Start(const std::string& program, const std::filesystem::path& folder, const std::string& keys,
              const std::filesystem::path& snapshots = {}, const std::vector<std::string>& environment = {});
// Collects the output until the program ends or the limit (from its start) passes.
Result Finish(const Started& started, std::chrono::seconds limit);

// Whether a result is a clean end: within the limit, exit status 0.
bool EndedCleanly(const Result& r);

// A file's bytes (empty when it cannot be read), and a file made of bytes.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace ProgramRun
