// A window destroyed by another X client, and an X server that goes away, under a real X server of
// the test's own (Xvfb, started here so that it can be killed). The probe program runs on a
// pseudo-terminal, as a game does, and is told what to do by keys typed there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
// Last: the X11 headers define macros (None, Bool, Status) that clash with the headers above.
#include <X11/Xlib.h>

#if !defined(GAMEKIT_WINDOW_LOST_PROBE_FIRST) || !defined(GAMEKIT_WINDOW_LOST_PROBE_DIRECT) ||               \
    !defined(GAMEKIT_XVFB)
#error "the probe programs and Xvfb must be named"
#endif

namespace {

using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int WAIT_MS = 30000; // The sanitizers slow the probe's start and its X calls a lot.
#else
constexpr int WAIT_MS = 10000;
#endif

// An X server of our own: Xvfb picks a free display and names it on a pipe once it takes clients.
class XServer {
public:
    XServer()
    {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(ready[1], 3);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            execl(GAMEKIT_XVFB, GAMEKIT_XVFB, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                  "640x480x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        const auto end = Clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (number.find('\n') == std::string::npos && Clock::now() < end && poll(&wait, 1, WAIT_MS) > 0) {
            char buffer[16];
            const ssize_t count = read(ready[0], buffer, sizeof buffer);
            if (count <= 0)
                break;
            number.append(buffer, static_cast<std::size_t>(count));
        }
        close(ready[0]);
        if (number.find('\n') == std::string::npos) {
            ADD_FAILURE() << "Xvfb named no display";
            return;
        }
        name = ":" + number.substr(0, number.find('\n'));
        display = XOpenDisplay(name.c_str());
        if (display == nullptr)
            ADD_FAILURE() << "cannot connect to Xvfb at " << name;
    }

    ~XServer() { Kill(); }

    void Kill()
    {
        if (pid <= 0)
            return;
        // The test's own connection goes first: its Xlib would end this process at the loss.
        if (display != nullptr)
            XCloseDisplay(display);
        display = nullptr;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // The probe's window, once it is on the screen; 0 when none came in time.
    Window FindGraphWindow(Window other = 0)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (display != nullptr && Clock::now() < end) {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            Window found = 0;
            if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
                for (unsigned int i = 0; i < count && found == 0; ++i) {
                    char* title = nullptr;
                    XWindowAttributes attributes;
                    if (children[i] != other && XFetchName(display, children[i], &title) != 0 &&
                        title != nullptr && std::string_view(title) == "Graph" &&
                        XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                        attributes.map_state == IsViewable)
                        found = children[i];
                    if (title != nullptr)
                        XFree(title);
                }
                if (children != nullptr)
                    XFree(children);
            }
            if (found != 0)
                return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }

    // As another client would: xdotool windowclose, a task manager.
    void Destroy(Window window)
    {
        XDestroyWindow(display, window);
        XSync(display, False);
    }

    std::string name;
    Display* display = nullptr;
    pid_t pid = -1;
};

// The probe on a pseudo-terminal that is its controlling one; the test keeps the terminal's other
// side and one descriptor of the terminal itself, to read its settings.
class Probe {
public:
    Probe(const char* program, const char* part, const std::string& display)
    {
        if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
            return;
        }
        fcntl(master, F_SETFD, FD_CLOEXEC);
        tcgetattr(terminal, &before);
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(master);
            setsid();
            ioctl(terminal, TIOCSCTTY, 0);
            dup2(terminal, STDIN_FILENO);
            dup2(terminal, STDOUT_FILENO);
            dup2(terminal, STDERR_FILENO);
            close(terminal);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("GAMEKIT_SCALE", "1", 1);
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("GAMEKIT_SNAPSHOT_DIR");
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // What the window library leaks at the end is not this test's business.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            execl(program, program, part, static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    ~Probe()
    {
        if (pid > 0 && !status) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (int fd : {master, terminal})
            if (fd >= 0)
                close(fd);
    }

    void Type(std::string_view keys) { (void)!write(master, keys.data(), keys.size()); }

    // Reads the terminal until text shows (after what was looked for before); false when it did not.
    bool WaitFor(std::string_view text)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(WAIT_MS);
        for (;;) {
            const std::size_t at = output.find(text, seen);
            if (at != std::string::npos) {
                seen = at + text.size();
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0 || !Read(static_cast<int>(left.count())))
                return false;
        }
    }

    // The probe's wait status once it ended, reading its last output; none when it did not end.
    std::optional<int> End()
    {
        const auto end = Clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (!status && Clock::now() < end) {
            int got = 0;
            if (waitpid(pid, &got, WNOHANG) == pid)
                status = got;
            else
                Read(20);
        }
        while (Read(0)) {
        }
        return status;
    }

    termios Settings() const
    {
        termios now{};
        tcgetattr(terminal, &now);
        return now;
    }

    termios before{};
    std::string output;

private:
    bool Read(int timeoutMs)
    {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) <= 0 || (ready.revents & POLLIN) == 0)
            return false;
        char buffer[512];
        const ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0)
            return false;
        output.append(buffer, static_cast<std::size_t>(count));
        return true;
    }

    int master = -1;
    int terminal = -1;
    pid_t pid = -1;
    std::optional<int> status;
    std::size_t seen = 0;
};

std::string Describe(const termios& t)
{
    char text[96];
    std::snprintf(text, sizeof text, "iflag %x oflag %x cflag %x lflag %x", t.c_iflag, t.c_oflag, t.c_cflag,
                  t.c_lflag);
    return text;
}

std::size_t Count(const std::string& text, std::string_view part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

void ExpectCleanExit(const std::optional<int>& status, const std::string& output)
{
    ASSERT_TRUE(status.has_value()) << "the probe did not end; it wrote:\n" << output;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << (WIFSIGNALED(*status) ? "killed by " + std::string(strsignal(WTERMSIG(*status)))
                                 : "exit status " + std::to_string(WEXITSTATUS(*status)))
        << "; it wrote:\n"
        << output;
    EXPECT_EQ(output.find("X Error"), std::string::npos) << output;
    EXPECT_EQ(output.find("Graph:"), std::string::npos) << output;
}

class WindowLost : public testing::Test {
protected:
    void SetUp() override
    {
        if (access(GAMEKIT_XVFB, X_OK) != 0)
            GTEST_SKIP() << GAMEKIT_XVFB << " is not there";
    }
};

// The first build's window destroyed from outside counts as the player's close: the game goes on in
// its terminal, draws into its picture, answers its keys and ends as it always does. Idle, the loss
// shows first as the X server's notice; busy, as the refusal of a copy to the window.
TEST_F(WindowLost, FirstBuildGoesOnInItsTerminal)
{
    for (const char* part : {"idle", "busy"}) {
        SCOPED_TRACE(part);
        XServer server;
        ASSERT_NE(server.display, nullptr);
        Probe probe(GAMEKIT_WINDOW_LOST_PROBE_FIRST, part, server.name);
        ASSERT_TRUE(probe.WaitFor("match 1 window open")) << probe.output;
        const Window window = server.FindGraphWindow();
        ASSERT_NE(window, 0u) << "no window came";
        server.Destroy(window);
        for (int i = 0; i < 3; ++i) {
            probe.Type("d\r");
            ASSERT_TRUE(probe.WaitFor("drew")) << "the game stopped answering; it wrote:\n" << probe.output;
        }
        probe.Type("q\r");
        ExpectCleanExit(probe.End(), probe.output);
    }
}

// The second build's window cannot be closed by the player, but one destroyed from outside is gone:
// the match goes on in the console, and the next match opens a window of its own again.
TEST_F(WindowLost, SecondBuildGoesOnAndTheNextMatchOpensAWindow)
{
    XServer server;
    ASSERT_NE(server.display, nullptr);
    Probe probe(GAMEKIT_WINDOW_LOST_PROBE_DIRECT, "idle", server.name);
    ASSERT_TRUE(probe.WaitFor("match 1 window open")) << probe.output;
    const Window first = server.FindGraphWindow();
    ASSERT_NE(first, 0u) << "no window came";
    server.Destroy(first);
    probe.Type("d\r");
    ASSERT_TRUE(probe.WaitFor("drew")) << "the match stopped; it wrote:\n" << probe.output;
    probe.Type("n\r");
    ASSERT_TRUE(probe.WaitFor("match 2 window open")) << probe.output;
    EXPECT_NE(server.FindGraphWindow(first), 0u) << "the next match has no window";
    probe.Type("q\r");
    ExpectCleanExit(probe.End(), probe.output);
}

// The X server gone, or the game's connection to it cut (xkill, xdotool windowkill): the game ends
// by itself with one line, a failure status and its terminal as it was, whether it waits for a key
// or draws, in either build.
TEST_F(WindowLost, LostServerEndsTheGameWithOneLine)
{
    const struct {
        const char* program;
        const char* part;
        bool cutOnly = false;
    } cases[] = {
        {GAMEKIT_WINDOW_LOST_PROBE_FIRST, "idle"},
        {GAMEKIT_WINDOW_LOST_PROBE_FIRST, "busy"},
        {GAMEKIT_WINDOW_LOST_PROBE_DIRECT, "idle"},
        {GAMEKIT_WINDOW_LOST_PROBE_FIRST, "busy", true},
        // Never at the console, where the end is taken: the kit does not wait for it for ever.
        {GAMEKIT_WINDOW_LOST_PROBE_FIRST, "drawing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.part + (c.cutOnly ? ", connection cut" : ""));
        XServer server;
        ASSERT_NE(server.display, nullptr);
        Probe probe(c.program, c.part, server.name);
        ASSERT_TRUE(probe.WaitFor("match 1 window open")) << probe.output;
        const Window window = server.FindGraphWindow();
        ASSERT_NE(window, 0u) << "no window came";
        ASSERT_NE(Describe(probe.Settings()), Describe(probe.before)) << "the probe is not in raw mode";
        if (c.cutOnly) {
            XKillClient(server.display, window);
            XSync(server.display, False);
        } else {
            server.Kill();
        }
        const std::optional<int> status = probe.End();
        ASSERT_TRUE(status.has_value()) << "the probe did not end; it wrote:\n" << probe.output;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1)
            << (WIFSIGNALED(*status) ? "killed by " + std::string(strsignal(WTERMSIG(*status)))
                                     : "exit status " + std::to_string(WEXITSTATUS(*status)))
            << "; it wrote:\n"
            << probe.output;
        EXPECT_EQ(Count(probe.output, "Graph: the connection to the display was lost\r\n"), 1u)
            << probe.output;
        EXPECT_EQ(Count(probe.output, "\n"), 2u) << "one line besides the probe's own: " << probe.output;
        EXPECT_EQ(Describe(probe.Settings()), Describe(probe.before));
    }
}

} // namespace
