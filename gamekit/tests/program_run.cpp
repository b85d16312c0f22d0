#include "gamekit/tests/program_run.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace Kit::ProgramRun {

Started StartWithInput(const std::string& program, const std::filesystem::path& folder,
                       const std::vector<std::string>& arguments, const std::filesystem::path& snapshots,
                       const std::vector<std::string>& environment)
{
    // Made before the fork: the child only hands them over.
    std::vector<std::string> settings = environment;
    std::vector<std::string> words = arguments;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    Started s;
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return s;
    s.start = std::chrono::steady_clock::now();
    s.pid = fork();
    if (s.pid < 0) {
        for (int fd : {in[0], in[1], out[0], out[1]})
            close(fd);
        return {};
    }
    if (s.pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (snapshots.empty())
            unsetenv("GAMEKIT_SNAPSHOT_DIR");
        else
            setenv("GAMEKIT_SNAPSHOT_DIR", snapshots.c_str(), 1);
        // A session recorded or replayed by whoever runs the tests is not this program's.
        unsetenv("GAMEKIT_RECORD");
        unsetenv("GAMEKIT_REPLAY");
        unsetenv("GAMEKIT_REPLAY_SPEED");
        for (std::string& setting : settings)
            putenv(setting.data());
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    s.input = in[1];
    s.output = out[0];
    return s;
}

Started Start(const std::string& program, const std::filesystem::path& folder, const std::string& keys,
              const std::filesystem::path& snapshots, const std::vector<std::string>& environment,
              const std::vector<std::string>& arguments)
{
    Started s = StartWithInput(program, folder, arguments, snapshots, environment);
    if (s.pid <= 0)
        return s;
    // The keys are few: they fit in the pipe, so writing them all now cannot block.
    const bool written = write(s.input, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    close(s.input);
    s.input = -1;
    if (!written) {
        kill(s.pid, SIGKILL);
        waitpid(s.pid, nullptr, 0);
        close(s.output);
        s = {};
    }
    return s;
}

Result Finish(const Started& s, std::chrono::seconds limit)
{
    Result r;
    if (s.pid <= 0)
        return r;
    const auto deadline = s.start + limit;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{s.output, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        const ssize_t n = read(s.output, buffer, sizeof buffer);
        if (n <= 0) {
            r.ended = true;
            break;
        }
        r.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(s.output);
    if (!r.ended)
        kill(s.pid, SIGKILL);
    waitpid(s.pid, &r.status, 0);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.start).count();
    return r;
}

bool PlantNonRegular(const std::filesystem::path& path, const std::string& kind)
{
    std::error_code error;
    if (kind.starts_with('/'))
        std::filesystem::create_symlink(kind, path, error);
    else if (kind == "a folder")
        std::filesystem::create_directory(path, error);
    else if (kind == "a FIFO")
        return ::mkfifo(path.c_str(), 0666) == 0;
    else
        return false;
    return !error;
}

std::vector<PlantedRun> RunWithPlanted(const std::string& game, const std::vector<Planted>& cases,
                                       const std::function<void(const std::filesystem::path&)>& fill,
                                       const std::function<Started(const std::filesystem::path&)>& start,
                                       std::chrono::seconds limit)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(testing::TempDir()) / (game + "-nonregular-" + std::to_string(getpid()));
    fs::remove_all(root);
    std::vector<Started> started;
    std::vector<PlantedRun> runs;
    for (const Planted& c : cases) {
        const fs::path folder = root / std::to_string(runs.size());
        fs::create_directories(folder);
        fill(folder);
        fs::remove(folder / c.file);
        runs.push_back({c.file.filename().string() + " as " + c.kind, {}});
        if (!PlantNonRegular(folder / c.file, c.kind)) {
            ADD_FAILURE() << "the test needs " << c.kind;
            for (const Started& s : started)
                (void)Finish(s, std::chrono::seconds(0));
            fs::remove_all(root);
            return {};
        }
        started.push_back(start(folder));
    }
    for (std::size_t i = 0; i < runs.size(); ++i)
        runs[i].result = Finish(started[i], limit);
    fs::remove_all(root);
    return runs;
}

bool EndedCleanly(const Result& r)
{
    return r.ended && WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

Session RecordAndReplay(const std::string& program, const std::filesystem::path& folder,
                        const std::string& keys,
                        const std::function<void(const std::filesystem::path&)>& prepare,
                        std::chrono::seconds limit)
{
    Session s;
    s.recordedFolder = folder / "recorded";
    s.replayedFolder = folder / "replayed";
    const std::string recording = (folder / "session.rec").string();
    for (const std::filesystem::path& f : {s.recordedFolder, s.replayedFolder}) {
        std::filesystem::create_directories(f);
        prepare(f);
    }
    s.recordedPicture = s.recordedFolder / "snapshot-001.png";
    s.recorded = Finish(
        Start(program, s.recordedFolder, keys, s.recordedFolder, {"GAMEKIT_RECORD=" + recording}), limit);
    s.replayed = Finish(
        Start(program, s.replayedFolder, "", s.replayedFolder, {"GAMEKIT_REPLAY=" + recording}), limit);
    return s;
}

Session ReplayKept(const std::string& program, const std::filesystem::path& folder,
                   const std::filesystem::path& kept, const std::string& keys, bool again,
                   const std::filesystem::path& replayed, std::chrono::seconds limit)
{
    namespace fs = std::filesystem;
    Session s;
    s.recordedFolder = replayed.parent_path() / "recorded";
    s.replayedFolder = replayed;
    const auto withExtension = [&](const char* e) { return fs::path(kept.string() + e); };
    s.recordedPicture = withExtension(".png");
    if (again) {
        fs::create_directories(s.recordedFolder);
        s.recorded = Finish(Start(program, folder, keys, s.recordedFolder,
                                  {"GAMEKIT_RECORD=" + withExtension(".rec").string()}),
                            limit);
        WriteFile(withExtension(".txt"), s.recorded.output);
        WriteFile(s.recordedPicture, ReadFile(s.recordedFolder / "snapshot-001.png"));
        WriteFile(withExtension(".seconds"), std::to_string(s.recorded.seconds) + "\n");
    } else {
        s.recorded.ended = true;
        s.recorded.status = 0;
        s.recorded.output = ReadFile(withExtension(".txt"));
        s.recorded.seconds = std::strtod(ReadFile(withExtension(".seconds")).c_str(), nullptr);
    }
    fs::create_directories(s.replayedFolder);
    s.replayed = Finish(
        Start(program, folder, "", s.replayedFolder, {"GAMEKIT_REPLAY=" + withExtension(".rec").string()}),
        limit);
    return s;
}

std::vector<Damage> Damages(std::string (*absurdSizes)(const std::string& good), unsigned seed)
{
    return {
        {"missing", true, nullptr},
        {"empty", false, [](const std::string&) { return std::string(); }},
        {"truncated", false, [](const std::string& good) { return good.substr(0, good.size() / 2); }},
        {"absurd sizes", false, absurdSizes},
        {"random bytes", false, [seed](const std::string& good) { return RandomBytes(good.size(), seed); }},
    };
}

std::string RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(random() & 0xFF);
    return s;
}

void ExpectReplayedAlike(const Session& s)
{
    ASSERT_TRUE(EndedCleanly(s.recorded)) << s.recorded.output;
    ASSERT_TRUE(EndedCleanly(s.replayed)) << s.replayed.output;
    EXPECT_EQ(s.replayed.output, s.recorded.output);
    const std::string picture = ReadFile(s.recordedPicture);
    EXPECT_FALSE(picture.empty()) << s.recordedPicture;
    EXPECT_TRUE(picture == ReadFile(s.replayedFolder / "snapshot-001.png"))
        << "the replay ends on another picture";
    testing::Test::RecordProperty("recorded_seconds", std::to_string(s.recorded.seconds));
    testing::Test::RecordProperty("replay_seconds", std::to_string(s.replayed.seconds));
}

} // namespace Kit::ProgramRun
