// The launcher in a pseudo-terminal: the list, a game chosen from it and ended, and the list again.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view LIST_TITLE = "Five keyboard games";
constexpr std::string_view LIST_END = "q leaves.";
// Sanitizer builds start the games slowly.
constexpr auto PATIENCE = 60s;

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The launcher on the far side of a pseudo-terminal, headless, with its own data folder.
class Session {
public:
    explicit Session(const fs::path& dataHome)
    {
        winsize size{};
        size.ws_row = 30;
        size.ws_col = 100;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("TERM", "xterm", 1);
            execl(LAUNCHER_PROGRAM, LAUNCHER_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Session()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
    }
    bool Started() const { return pid_ > 0; }

    void Send(std::string_view bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

    // Reads until text appears after position from, or the time is up; true when it did.
    bool WaitFor(std::string_view text, std::size_t from, std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (output_.find(text, from) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left <= 0ms || !ReadSome(static_cast<int>(left.count())))
                return output_.find(text, from) != std::string::npos;
        }
        return true;
    }

    // The launcher's exit status, or -1 when it does not end in time.
    int WaitForEnd(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return status;
            }
            ReadSome(50); // Keep the terminal drained so the launcher never blocks on output.
        }
        return -1;
    }

    const std::string& Output() const { return output_; }

private:
    bool ReadSome(int timeoutMs)
    {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return timeoutMs > 0 && (p.revents & (POLLHUP | POLLERR)) == 0;
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool ended_ = false;
    std::string output_;
};

class LauncherTerminal : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "launcher-pty-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        top = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    fs::path top;
};

TEST_F(LauncherTerminal, PicksAGameEndsItAndShowsTheListAgain)
{
    Session session(top);
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitFor(LIST_END, 0, PATIENCE)) << session.Output();
    for (std::string_view name : {"blokaz3d", "hivegrid", "armorclash", "discdrop", "skyraid"})
        EXPECT_NE(session.Output().find(name), std::string::npos) << name;

    // The arrows move the highlight (reverse video) down and back up.
    std::size_t mark = session.Output().size();
    session.Send("\x1b[B");
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE));
    EXPECT_NE(session.Output().find("\x1b[7m  2  hivegrid", mark), std::string::npos)
        << session.Output().substr(mark);
    mark = session.Output().size();
    session.Send("\x1b[A");
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE));
    EXPECT_NE(session.Output().find("\x1b[7m  1  blokaz3d", mark), std::string::npos)
        << session.Output().substr(mark);

    mark = session.Output().size();
    session.Send("\r");
    ASSERT_TRUE(session.WaitFor("Starting blokaz3d", mark, PATIENCE)) << session.Output().substr(mark);
    mark = session.Output().size();
    // Q ends blokaz3d on its title screen. Repeated in case one is lost between the launcher's terminal
    // mode and the game's; upper case, which the list ignores, so a late one cannot end the launcher.
    bool listAgain = false;
    const auto end = std::chrono::steady_clock::now() + PATIENCE;
    while (!listAgain && std::chrono::steady_clock::now() < end) {
        session.Send("Q");
        listAgain = session.WaitFor(LIST_TITLE, mark, 500ms);
    }
    ASSERT_TRUE(listAgain) << session.Output().substr(mark);
    ASSERT_TRUE(session.WaitFor(LIST_END, mark, PATIENCE));
    EXPECT_EQ(session.Output().find("ended", mark), std::string::npos) << session.Output().substr(mark);

    // The game ran in its folder under the data folder, with its picture there.
    const fs::path work = top / "gamekit-games" / "blokaz3d";
    EXPECT_EQ(ReadFile(work / "Blokaz3D.bmp"), ReadFile(fs::path(LAUNCHER_BLOKAZ3D_DATA) / "Blokaz3D.bmp"));

    session.Send("q");
    const int status = session.WaitForEnd(PATIENCE);
    ASSERT_NE(status, -1) << "the launcher did not end on q";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
