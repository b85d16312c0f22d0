// The program itself, headless, driven by keys through a pipe: name, moves, shots, q, the final
// page and its q, with snapshots of what the window showed.
#include "Screens.h"
#include "armorclash_testing.h"
#include "gamekit/graph.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/picture.h"
#include "gamekit/platform/null_control.h"
#include "gamekit/tests/testing_pictures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using ArmorTesting::GREEN;
using ArmorTesting::GREY;
using ArmorTesting::YELLOW;
using Kit::Testing::CountOf;
using Kit::Testing::Crop;
using namespace std::chrono_literals;

constexpr auto WAIT_LIMIT = 10s;

// One run of the program with its standard input and output on pipes.
class Program {
public:
    Program(const std::filesystem::path& folder, const char* videoDriver)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            chdir(folder.c_str());
            setenv("SDL_VIDEODRIVER", videoDriver, 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("GAMEKIT_SNAPSHOT_DIR", folder.c_str(), 1);
            execl(ARMORCLASH_PROGRAM, ARMORCLASH_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input = in[1];
        output = out[0];
    }
    ~Program()
    {
        if (input >= 0)
            close(input);
        if (output >= 0)
            close(output);
        if (pid > 0 && !status) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    bool Started() const { return pid > 0; }
    void Type(std::string_view keys)
    {
        ASSERT_EQ(write(input, keys.data(), keys.size()), ssize_t(keys.size()));
    }
    void Signal(int signal) { kill(pid, signal); }

    // Reads standard output until it holds text; false after the time limit or at its end.
    bool WaitForOutput(std::string_view text)
    {
        const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
        while (seen.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= 0ms)
                return false;
            pollfd p{output, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[512];
            const ssize_t n = read(output, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    // The exit status, once the program has ended within the time limit.
    std::optional<int> WaitForExit()
    {
        const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
        while (!status && std::chrono::steady_clock::now() < deadline) {
            int raw = 0;
            if (waitpid(pid, &raw, WNOHANG) == pid)
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            else
                std::this_thread::sleep_for(10ms);
        }
        return status;
    }

    std::string seen; // Standard output so far.

private:
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    std::optional<int> status;
};

std::filesystem::path MakeFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "armorclash-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    return made ? std::filesystem::path(made) : std::filesystem::path();
}

// Waits until the snapshot can be read whole.
bool ReadSnapshot(const std::filesystem::path& path, Platform::Picture& picture)
{
    const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(path) && ArmorTesting::ReadPng(path.string(), picture))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

class ProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = MakeFolder();
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

// The scenery alone, as the battle draws it at the start of every frame.
Platform::Picture Scenery()
{
    NullPlatform::Reset();
    EXPECT_TRUE(Graph::Init(1, 225, 1050, 450));
    Screens::Achtergrond();
    Platform::Picture picture = Kit::GraphTesting::CopyPicture();
    Graph::Exit();
    return picture;
}

// The battle picture with what moves blanked: the radar's inside and the numbers.
Platform::Picture WithoutInstruments(Platform::Picture p)
{
    for (const Platform::Rect r : {Platform::Rect{451, 1, 599, 149}, Platform::Rect{680, 0, 1050, 70}})
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            std::fill(p.Row(y) + r.left, p.Row(y) + r.right, 0u);
    return p;
}

TEST_F(ProgramTest, BattleToFinalPageWithPipedKeys)
{
    const Platform::Picture scenery = WithoutInstruments(Scenery());
    Program game(folder, "dummy");
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.WaitForOutput("Your name: "));
    game.Type("Pim\n");
    // Forward, one key a frame, until every enemy (they start within 3000 ahead and to the right)
    // is behind the player, so the frame shows the scenery and instruments alone.
    game.Type(std::string(40, '8') + "\x1b[A");

    // Snapshots until that frame is reached; a hang or a wrong picture fails within the limit.
    Platform::Picture battle;
    std::int32_t snapshots = 0;
    const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
    do {
        std::this_thread::sleep_for(250ms);
        game.Signal(SIGUSR1);
        char name[32];
        std::snprintf(name, sizeof name, "snapshot-%03d.png", ++snapshots);
        ASSERT_TRUE(ReadSnapshot(folder / name, battle));
        ASSERT_EQ(battle.width, 1050);
        ASSERT_EQ(battle.height, 450);
    } while (!Kit::SamePixels(WithoutInstruments(battle), scenery) &&
             std::chrono::steady_clock::now() < deadline);
    // Moon, mountains, stars, radar frame, crosshair and labels, exactly as drawn.
    const Platform::Rect changed = Kit::Testing::ChangedBox(WithoutInstruments(battle), scenery);
    EXPECT_TRUE(changed.Empty()) << "differs in x " << changed.left << ".." << changed.right << ", y "
                                 << changed.top << ".." << changed.bottom;
    EXPECT_EQ(battle.At(35, 50), GREY) << "moon";
    EXPECT_EQ(battle.At(350, 80), GREY) << "mountain peak";
    EXPECT_GT(CountOf(Crop(battle, {450, 0, 451, 150}), GREEN), 140u) << "radar frame";
    EXPECT_GT(CountOf(Crop(battle, {510, 285, 541, 316}), GREEN), 100u) << "crosshair";
    EXPECT_GT(CountOf(Crop(battle, {685, 50, 697, 63}), YELLOW), 0u) << "armour 10";

    for (const std::string_view key : {" ", "9", "4", " "}) {
        game.Type(key);
        std::this_thread::sleep_for(60ms);
    }
    game.Type("q");
    ASSERT_TRUE(game.WaitForOutput("To Exit the Window, press Q\n")) << game.seen;
    game.Type("Q");
    std::this_thread::sleep_for(60ms);
    game.Type("q");
    EXPECT_EQ(game.WaitForExit(), std::optional<int>(0));

    // The picture at the program's end: the final page, with the name bonus line.
    char name[32];
    std::snprintf(name, sizeof name, "snapshot-%03d.png", snapshots + 1);
    Platform::Picture page;
    ASSERT_TRUE(ReadSnapshot(folder / name, page));
    EXPECT_GT(Kit::Testing::BoxOf(Crop(page, {522, 228, 1050, 241}), YELLOW).Width(), 40 * 6);
    EXPECT_GT(CountOf(Crop(page, {465, 120, 543, 133}), ArmorTesting::DARK_BLUE), 0u) << "GAME OVER !!!";
}

TEST_F(ProgramTest, NoWindowGivesItsLineAndEnds)
{
    Program game(folder, "no-such-driver");
    ASSERT_TRUE(game.Started());
    // The name comes first; the window is tried only after it.
    ASSERT_TRUE(game.WaitForOutput("Your name: ")) << game.seen;
    EXPECT_EQ(game.seen, "Your name: ");
    game.Type("Pim\n");
    EXPECT_TRUE(game.WaitForOutput("Your name: Sorry, graphics doesn't work\n")) << game.seen;
    EXPECT_EQ(game.WaitForExit(), std::optional<int>(1));
}

} // namespace
