#pragma once
// Runs a game program headless in a folder of its own with piped keys, as the games' damaged-data
// tests do. Several runs may be started before any is collected, so slow starts overlap.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Kit::ProgramRun {

struct Started {
    pid_t pid = -1;
    int output = -1; // The read end of the program's standard output.
    int input = -1;  // The write end of its standard input, kept open by StartWithInput only.
    std::chrono::steady_clock::time_point start;
};

struct Result {
    bool ended = false; // Within the limit; a program past it is killed.
    int status = -1;    // waitpid's status, when it ended.
    std::string output;
    double seconds = 0;
};

// The program in folder, SDL headless, with keys as its whole standard input; snapshots (when not
// empty) receives its picture at the end. environment: more NAME=VALUE settings for it; arguments:
// its command line after its name.
Started Start(const std::string& program, const std::filesystem::path& folder, const std::string& keys,
              const std::filesystem::path& snapshots = {}, const std::vector<std::string>& environment = {},
              const std::vector<std::string>& arguments = {});
// The same with standard input left open, for keys written to input while it runs (closing input
// ends them). The caller ends the program and closes input and output, or hands them to Finish
// once input is closed.
Started StartWithInput(const std::string& program, const std::filesystem::path& folder,
                       const std::vector<std::string>& arguments = {},
                       const std::filesystem::path& snapshots = {},
                       const std::vector<std::string>& environment = {});
// Collects the output until the program ends or the limit (from its start) passes.
Result Finish(const Started& started, std::chrono::seconds limit);

// Whether a result is a clean end: within the limit, exit status 0.
bool EndedCleanly(const Result& r);

// Puts at path what stands for a data file but is none: kind is "a FIFO", "a folder", or a device's
// path (linked to). False when it could not be made.
bool PlantNonRegular(const std::filesystem::path& path, const std::string& kind);

// A data file planted as a non-regular one: file (under a run's folder) as kind, as PlantNonRegular
// takes it.
struct Planted {
    std::filesystem::path file;
    std::string kind;
};
struct PlantedRun {
    std::string what; // "NAME as KIND", NAME the file's own name.
    Result result;
};
// One run per case, all started before any is collected: each in a fresh folder of its own, which
// fill furnishes with the game's good data files before the case's file is planted in place of its
// own, started by start in that folder and given limit. The folders, under the test's temporary folder
// with game in their name, are removed afterwards. A case whose file cannot be planted is a test
// failure and ends the runs with none collected.
std::vector<PlantedRun> RunWithPlanted(const std::string& game, const std::vector<Planted>& cases,
                                       const std::function<void(const std::filesystem::path&)>& fill,
                                       const std::function<Started(const std::filesystem::path&)>& start,
                                       std::chrono::seconds limit);

// A session recorded by a run with keys and GAMEKIT_RECORD, then replayed by a run with no input and
// GAMEKIT_REPLAY. Each run works in a folder of its own under folder ("recorded", "replayed") that
// prepare fills with the same files, and its snapshots go there; the recording is folder/session.rec.
struct Session {
    Result recorded, replayed;
    std::filesystem::path recordedFolder, replayedFolder;
    std::filesystem::path recordedPicture; // The recorded run's last picture.
};
Session RecordAndReplay(const std::string& program, const std::filesystem::path& folder,
                        const std::string& keys,
                        const std::function<void(const std::filesystem::path&)>& prepare,
                        std::chrono::seconds limit);

// A session recorded once by a real run and kept as test data: kept.rec, kept.txt (that run's console
// text), kept.png (its last picture) and kept.seconds (how long it took), for kept = "folder/name"
// without an extension. With again set, the run with keys in folder is made anew first and replaces
// them; either way the kept recording is then replayed in folder with no input into replayed.
Session ReplayKept(const std::string& program, const std::filesystem::path& folder,
                   const std::filesystem::path& kept, const std::string& keys, bool again,
                   const std::filesystem::path& replayed, std::chrono::seconds limit);

// The end checks of every replay test, as test assertions: both runs ended cleanly (a fatal failure
// otherwise, with the run's output), the replay wrote the recorded run's console text and ended on
// its last picture, which is not empty; the two runs' times are recorded as the test's properties
// recorded_seconds and replay_seconds. Call it under ASSERT_NO_FATAL_FAILURE, so that a test stops
// where the runs did not end.
void ExpectReplayedAlike(const Session& s);

// One way a player's disk damages a data file: gone, or its bytes made from the good ones.
struct Damage {
    const char* what;
    bool missing;
    std::function<std::string(const std::string& good)> make;
};
// The damages the games' data files are tested with: missing, empty, cut to half, with absurd sizes
// (written into the good bytes by absurdSizes, where the file's format keeps them) and random bytes
// of the good file's length (from seed).
std::vector<Damage> Damages(std::string (*absurdSizes)(const std::string& good), unsigned seed);
// n random bytes, the same for the same seed.
std::string RandomBytes(std::size_t n, unsigned seed);

// A file's bytes (empty when it cannot be read), and a file made of bytes.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace Kit::ProgramRun
