// The whole program, headless: the intro with its fanfare, the choice screen with a rejected key, a
// mission on "e" ended with q, the choice screen again after the pause, q, the closing screen.
#include "game_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using Settings = std::vector<std::pair<std::string, std::string>>;

// The program as a child process with piped standard input and output, standard error in
// dir/stderr.txt and settings on top of the headless ones; killed if still running at the end of the
// test.
class Program {
public:
    Program(const fs::path& dir, const Settings& settings = {})
    {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            const int err = ::open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            ::close(in[1]);
            ::close(out[0]);
            if (::chdir(dir.c_str()) != 0)
                ::_exit(126);
            ::setenv("SDL_VIDEODRIVER", "dummy", 1);
            ::setenv("SDL_AUDIODRIVER", "disk", 1);
            ::setenv("SDL_DISKAUDIOFILE", (dir / "audio.raw").c_str(), 1);
            ::setenv("GAMEKIT_SNAPSHOT_DIR", (dir / "snaps").c_str(), 1);
            for (const auto& [name, value] : settings)
                ::setenv(name.c_str(), value.c_str(), 1);
            ::execl(SKYRAID_PROGRAM, "skyraid", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input = in[1];
        output = out[0];
    }
    ~Program()
    {
        CloseInput();
        if (output >= 0)
            ::close(output);
        if (pid > 0 && !exited) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    bool Started() const { return pid > 0; }
    void Type(std::string_view keys)
    {
        ASSERT_EQ(::write(input, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    void CloseInput()
    {
        if (input >= 0)
            ::close(input);
        input = -1;
    }
    void Signal(int sig) { ::kill(pid, sig); }
    // Reads standard output until it holds text, for at most limit.
    bool WaitForOutput(std::string_view text, milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        while (stdoutText.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
            if (left <= 0 || !ReadSome(static_cast<int>(left)))
                return false;
        }
        return true;
    }
    // Waits for the end, at most limit; the exit status, or -1.
    int Wait(milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            ReadSome(50);
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                while (ReadSome(0)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }
    std::string stdoutText;

private:
    bool ReadSome(int timeoutMs)
    {
        pollfd p{output, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return timeoutMs > 0 && !exited;
        char buffer[4096];
        const ssize_t n = ::read(output, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        stdoutText.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    bool exited = false;
};

// Sends SIGUSR1 and waits for the snapshot it writes.
Platform::Picture Snap(Program& program, const fs::path& file)
{
    program.Signal(SIGUSR1);
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        if (fs::exists(file)) {
            std::this_thread::sleep_for(milliseconds(100)); // Let the writer finish the file.
            return SkyraidTesting::ReadPng(file.string());
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    return {};
}

// Length in 16-bit samples of the first sound in a stream of mono samples: from its first non-zero
// sample to the start of the first stretch of silence longer than gap samples.
std::size_t FirstSoundLength(const std::vector<char>& raw, std::size_t gap)
{
    const std::size_t count = raw.size() / 2;
    auto silent = [&](std::size_t i) { return raw[2 * i] == 0 && raw[2 * i + 1] == 0; };
    std::size_t first = 0;
    while (first < count && silent(first))
        ++first;
    std::size_t lastSound = first, i = first;
    for (; i < count && i - lastSound <= gap; ++i)
        if (!silent(i))
            lastSound = i;
    return first < count ? lastSound - first + 1 : 0;
}

std::string FileText(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Program, IntroChoiceMissionQuitAndClosingScreen)
{
    SkyraidTesting::EnsureWindow(); // For the palette's colours.
    const fs::path dir = fs::temp_directory_path() / ("skyraid_run_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "snaps");
    for (const char* name : {"Trompa.wav", "Thx.wav", "boom.wav"})
        fs::copy_file(fs::path(SKYRAID_SOURCE_DIR) / "data" / name, dir / name);

    Program program(dir);
    ASSERT_TRUE(program.Started());
    // A rejected key, a mission on easy ended with q at once; the final q comes later.
    program.Type("xeq");
    // The rejected key's space reaches standard output when the mission first looks for a key.
    ASSERT_TRUE(program.WaitForOutput(" ", std::chrono::seconds(60))) << program.stdoutText;
    const auto missionStart = Clock::now();
    std::this_thread::sleep_for(milliseconds(700));
    const Platform::Picture mission = Snap(program, dir / "snaps" / "snapshot-001.png");
    ASSERT_EQ(mission.width, 599);
    EXPECT_EQ(mission.At(300, 590), SkyraidTesting::Rgb(2)) << "the ground";
    EXPECT_EQ(mission.At(22, 84), SkyraidTesting::Rgb(3)) << "the player's plane";
    EXPECT_EQ(mission.At(100, 100), 0u);

    // Back to the choice screen two seconds after the mission ended.
    std::this_thread::sleep_until(missionStart + milliseconds(3200));
    const Platform::Picture choice = Snap(program, dir / "snaps" / "snapshot-002.png");
    ASSERT_EQ(choice.width, 599);
    SkyraidTesting::ExpectGolden(choice, "choice");

    program.Type("q");
    program.CloseInput();
    EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 0);
    // The picture at the end is the closing screen, with the credits in place.
    SkyraidTesting::ExpectGolden(SkyraidTesting::ReadPng((dir / "snaps" / "snapshot-003.png").string()),
                                 "closing");
    EXPECT_EQ(program.stdoutText, "\n ");
    std::ifstream errors(dir / "stderr.txt");
    const std::string stderrText((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stderrText.find("sound"), std::string::npos) << stderrText;

    // The fanfare went to the sound device whole: about as many samples as the file holds.
    std::ifstream audio(dir / "audio.raw", std::ios::binary);
    const std::vector<char> raw((std::istreambuf_iterator<char>(audio)), std::istreambuf_iterator<char>());
    const double fileSamples = (static_cast<double>(fs::file_size(dir / "Trompa.wav")) - 44) / 2;
    const double played = static_cast<double>(FirstSoundLength(raw, 22050 / 4));
    EXPECT_NEAR(played, fileSamples, fileSamples * 0.03);
    fs::remove_all(dir);
}

// Without a sound device the terminal shows the game's three lines and nothing else: no complaint of
// the sound library's, and the reason only when GAMEKIT_DEBUG asks for it, as one line.
TEST(Program, WithoutASoundDeviceTheThreeLinesAlone)
{
    const fs::path dir = fs::temp_directory_path() / ("skyraid_silent_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "snaps");
    fs::copy_file(fs::path(SKYRAID_SOURCE_DIR) / "data" / "Trompa.wav", dir / "Trompa.wav");
    // ALSA reads only this file, which names no device: its library complains on standard error.
    const fs::path noDevices = dir / "no-devices.conf";
    std::ofstream(noDevices) << "# No devices.\n";
    const Settings alsa = {{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CONFIG_PATH", noDevices.string()}};
    const Settings absent = {{"SDL_AUDIODRIVER", "nosuchdriver"}};
    const std::pair<std::string, std::string> debug{"GAMEKIT_DEBUG", "1"};
    const auto with = [](Settings s, const std::pair<std::string, std::string>& more) {
        s.push_back(more);
        return s;
    };
    struct Case {
        const char* what;
        Settings settings;
        bool reason;
    };
    const Case cases[] = {
        {"ALSA without devices", alsa, false},
        {"a driver that does not exist", absent, false},
        {"GAMEKIT_DEBUG=0", with(absent, {"GAMEKIT_DEBUG", "0"}), false},
        {"ALSA without devices, the reason asked for", with(alsa, debug), true},
        {"a driver that does not exist, the reason asked for", with(absent, debug), true},
    };
    // InitSound's empty line, then the game's own three.
    const std::string threeLines = "\n"
                                   "Sound ERROR : it seems it was not possible to play the sound\n"
                                   "       file need here! Trompa.wav\n"
                                   "       Check whether you have to file AND it is at the good place\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string console;
        {
            Program program(dir, c.settings);
            ASSERT_TRUE(program.Started());
            // The intro's fanfare is the first thing the game does; nothing is written after it.
            EXPECT_TRUE(program.WaitForOutput("good place\n", std::chrono::seconds(30)));
            console = program.stdoutText;
        }
        EXPECT_EQ(console, threeLines);
        const std::string errors = FileText(dir / "stderr.txt");
        if (!c.reason) {
            EXPECT_EQ(errors, "");
            continue;
        }
        EXPECT_TRUE(errors.starts_with("Sound: ")) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_TRUE(errors.ends_with("\n")) << errors;
        EXPECT_EQ(errors.find("ALSA lib"), std::string::npos) << errors;
    }
    fs::remove_all(dir);
}

} // namespace
