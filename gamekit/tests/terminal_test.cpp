// The terminal comes back as it was, however a kit program ends. The probe program runs in a
// pseudo-terminal of its own, under a small relay process that plays the shell: the relay leads the
// terminal's session and puts the probe in a foreground process group of its own, so that Ctrl-C
// and Ctrl-Z typed into the terminal reach the probe and Ctrl-Z really stops it (the kernel ignores
// stop signals in a group without a parent in its session). The relay reports each wait status
// of the probe through a pipe. This test keeps its own descriptor of the terminal, which shares
// the open file with the probe's standard input, so it sees both the settings and the file flags.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#ifndef GAMEKIT_TERMINAL_PROBE
#error "GAMEKIT_TERMINAL_PROBE must name the probe program"
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer reports a crash and exits with a status of its own instead of dying by the signal.
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

constexpr int WAIT_MS = 5000;

struct Report {
    std::int32_t kind; // PROBE_PID or WAIT_STATUS.
    std::int32_t value;
};
constexpr std::int32_t PROBE_PID = 0;
constexpr std::int32_t WAIT_STATUS = 1;

void WriteAll(int fd, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t count = write(fd, bytes, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
}

// The relay, in the forked child: only calls that are safe after fork. With controlling false the
// terminal is not the session's own, as when a program hands a game a pseudo-terminal to run on.
[[noreturn]] void RunRelay(int master, int terminal, int reports, bool controlling)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(master);
    if (setsid() < 0 || (controlling && ioctl(terminal, TIOCSCTTY, 0) < 0))
        _exit(120);
    int go[2];
    if (pipe(go) != 0)
        _exit(121);
    const pid_t probe = fork();
    if (probe < 0)
        _exit(122);
    if (probe == 0) {
        close(reports);
        close(go[1]);
        setpgid(0, 0);
        // Wait until the relay has made our group the terminal's foreground: the probe's first
        // tcsetattr would otherwise stop it with SIGTTOU.
        char byte = 0;
        while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
        }
        close(go[0]);
        dup2(terminal, STDIN_FILENO);
        dup2(terminal, STDOUT_FILENO);
        dup2(terminal, STDERR_FILENO);
        if (terminal > STDERR_FILENO)
            close(terminal);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        execl(GAMEKIT_TERMINAL_PROBE, GAMEKIT_TERMINAL_PROBE, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(go[0]);
    setpgid(probe, probe);
    if (controlling)
        tcsetpgrp(terminal, probe);
    WriteAll(go[1], "g", 1);
    close(go[1]);
    const Report pid{PROBE_PID, probe};
    WriteAll(reports, &pid, sizeof pid);
    for (;;) {
        int status = 0;
        if (waitpid(probe, &status, WUNTRACED | WCONTINUED) < 0) {
            if (errno == EINTR)
                continue;
            _exit(123);
        }
        const Report report{WAIT_STATUS, status};
        WriteAll(reports, &report, sizeof report);
        if (WIFEXITED(status) || WIFSIGNALED(status))
            _exit(0);
    }
}

std::string Describe(const termios& t)
{
    std::ostringstream text;
    text << std::hex << "iflag " << t.c_iflag << " oflag " << t.c_oflag << " cflag " << t.c_cflag << " lflag "
         << t.c_lflag << " speeds " << cfgetispeed(&t) << '/' << cfgetospeed(&t) << " cc";
    for (cc_t c : t.c_cc)
        text << ' ' << static_cast<unsigned>(c);
    return text.str();
}

class ProbeSession {
public:
    // False (with the reason in skip) when this machine has no pseudo-terminals.
    bool Open(std::string& skip)
    {
        if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
            skip = std::string("no pseudo-terminal: ") + std::strerror(errno);
            return false;
        }
        fcntl(master, F_SETFD, FD_CLOEXEC);
        before = Settings();
        flagsBefore = Flags();
        return true;
    }

    // Starts the probe and waits for its "ready"; false (with a failure recorded) when it did not come.
    bool Start(bool controlling = true)
    {
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return false;
        }
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SANITIZED) {
            // What the window library leaks at the end is not this test's business.
            const char* options = std::getenv("ASAN_OPTIONS");
            const std::string more = options != nullptr && *options != '\0' ? std::string(options) + ":" : "";
            setenv("ASAN_OPTIONS", (more + "detect_leaks=0").c_str(), 1);
        }
        relay = fork();
        if (relay == 0)
            RunRelay(master, terminal, pipeEnds[1], controlling);
        close(pipeEnds[1]);
        reports = pipeEnds[0];
        if (relay < 0) {
            ADD_FAILURE() << "fork: " << std::strerror(errno);
            return false;
        }
        const std::optional<Report> pid = NextReport(WAIT_MS);
        if (!pid || pid->kind != PROBE_PID) {
            ADD_FAILURE() << "the relay did not start the probe";
            return false;
        }
        probe = pid->value;
        if (!WaitForOutput("ready", WAIT_MS)) {
            ADD_FAILURE() << "no \"ready\" from the probe; output so far: " << output;
            return false;
        }
        return true;
    }

    ~ProbeSession()
    {
        if (probe > 0 && !ended)
            kill(probe, SIGKILL);
        if (relay > 0) {
            if (!ended)
                kill(relay, SIGKILL);
            waitpid(relay, nullptr, 0);
        }
        for (int fd : {master, terminal, reports})
            if (fd >= 0)
                close(fd);
    }

    void Type(std::string_view bytes) { WriteAll(master, bytes.data(), bytes.size()); }

    // The probe's next wait status, reading its output meanwhile.
    std::optional<int> NextStatus(int timeoutMs)
    {
        const std::optional<Report> report = NextReport(timeoutMs);
        if (!report || report->kind != WAIT_STATUS)
            return std::nullopt;
        if (WIFEXITED(report->value) || WIFSIGNALED(report->value)) {
            ended = true;
            ReadOutput(0); // What the probe wrote before it ended is still in the terminal.
        }
        return report->value;
    }

    bool WaitForOutput(std::string_view text, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (output.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadOutput(static_cast<int>(left.count())))
                return false;
        }
        return true;
    }

    termios Settings() const
    {
        termios t{};
        tcgetattr(terminal, &t);
        return t;
    }
    int Flags() const { return fcntl(terminal, F_GETFL); }
    pid_t Probe() const { return probe; }

    termios before{};
    int flagsBefore = 0;
    std::string output;

private:
    // Reads what the terminal has within timeoutMs; false when nothing came.
    bool ReadOutput(int timeoutMs)
    {
        pollfd ready{master, POLLIN, 0};
        bool any = false;
        while (poll(&ready, 1, any ? 0 : timeoutMs) > 0 && (ready.revents & POLLIN) != 0) {
            char buffer[512];
            const ssize_t count = read(master, buffer, sizeof buffer);
            if (count <= 0)
                break;
            output.append(buffer, static_cast<std::size_t>(count));
            any = true;
        }
        return any;
    }

    std::optional<Report> NextReport(int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd ready[2] = {{reports, POLLIN, 0}, {master, POLLIN, 0}};
            if (poll(ready, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
                return std::nullopt;
            if ((ready[1].revents & POLLIN) != 0)
                ReadOutput(0);
            if ((ready[0].revents & (POLLIN | POLLHUP)) != 0) {
                Report report{};
                if (read(reports, &report, sizeof report) != static_cast<ssize_t>(sizeof report))
                    return std::nullopt;
                return report;
            }
        }
    }

    int master = -1;
    int terminal = -1;
    int reports = -1;
    pid_t relay = -1;
    pid_t probe = -1;
    bool ended = false;
};

// The probe's terminal is in raw mode and its input flags changed: what the end must undo.
void ExpectRunning(const ProbeSession& session)
{
    const termios now = session.Settings();
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u) << "raw mode: no line editing, no echo";
    EXPECT_NE(now.c_lflag & ISIG, 0u) << "Ctrl-C and Ctrl-Z must keep working";
    EXPECT_NE(now.c_oflag & OPOST, 0u) << "\"\\n\" must still start a line";
    EXPECT_NE(session.Flags() & O_NONBLOCK, 0) << "the probe makes standard input non-blocking";
}

void ExpectRestored(const ProbeSession& session)
{
    EXPECT_EQ(Describe(session.Settings()), Describe(session.before));
    EXPECT_EQ(session.Flags(), session.flagsBefore);
}

struct EndingCase {
    const char* name;
    std::string_view keys;
    bool bySignal;
    int value; // The exit status, or the signal.
    std::string_view message;
    bool undefined = false; // Undefined behaviour: a sanitizer build stops it before any signal.
};

constexpr EndingCase ENDINGS[] = {
    {"normal return", "r", false, 0, ""},
    {"failed file open", "f", false, 1, "FIO.Open: cannot open file terminal-probe-missing-file"},
    {"Ctrl-C typed", "\x03", true, SIGINT, ""},
    {"SIGTERM", "t", true, SIGTERM, ""},
    {"SIGHUP", "h", true, SIGHUP, ""},
    {"SIGQUIT", "q", true, SIGQUIT, ""},
    {"SIGBUS", "b", true, SIGBUS, ""},
    {"SIGILL", "i", true, SIGILL, ""},
    {"SIGFPE", "e", true, SIGFPE, ""},
    {"write through a null pointer", "s", true, SIGSEGV, "", true},
    {"stack overflow", "o", true, SIGSEGV, ""},
    {"abort", "a", true, SIGABRT, ""},
};

bool IsCrash(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGABRT;
}

TEST(Terminal, RestoredHoweverTheProgramEnds)
{
    for (const EndingCase& c : ENDINGS) {
        SCOPED_TRACE(c.name);
        if (SANITIZED && c.undefined)
            continue;
        ProbeSession session;
        std::string skip;
        if (!session.Open(skip))
            GTEST_SKIP() << skip;
        if (!session.Start())
            continue;
        ExpectRunning(session);
        session.Type(c.keys);
        const std::optional<int> status = session.NextStatus(WAIT_MS);
        if (!status) {
            ADD_FAILURE() << "the probe did not end";
            continue;
        }
        ExpectRestored(session);
        if (c.bySignal && SANITIZED && IsCrash(c.value)) {
            EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        } else if (c.bySignal) {
            ASSERT_TRUE(WIFSIGNALED(*status)) << "status " << *status;
            EXPECT_EQ(WTERMSIG(*status), c.value);
        } else {
            ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status;
            EXPECT_EQ(WEXITSTATUS(*status), c.value);
        }
        if (!c.message.empty()) {
            EXPECT_NE(session.output.find(c.message), std::string::npos) << session.output;
        }
    }
}

TEST(Terminal, SuspendRestoresAndResumeReturnsToRawMode)
{
    ProbeSession session;
    std::string skip;
    if (!session.Open(skip))
        GTEST_SKIP() << skip;
    ASSERT_TRUE(session.Start());
    ExpectRunning(session);

    session.Type("\x1a"); // Ctrl-Z
    std::optional<int> status = session.NextStatus(WAIT_MS);
    ASSERT_TRUE(status && WIFSTOPPED(*status)) << "the probe did not stop";
    EXPECT_EQ(WSTOPSIG(*status), SIGTSTP);
    ExpectRestored(session);

    ASSERT_EQ(kill(session.Probe(), SIGCONT), 0);
    status = session.NextStatus(WAIT_MS);
    ASSERT_TRUE(status && WIFCONTINUED(*status));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    while ((session.Settings().c_lflag & ECHO) != 0 && std::chrono::steady_clock::now() < end)
        usleep(10'000);
    EXPECT_EQ(session.Settings().c_lflag & (ECHO | ICANON), 0u) << "raw mode is back after the resume";

    session.Type("r");
    status = session.NextStatus(WAIT_MS);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    ExpectRestored(session);
}

// Keys must come one at a time even when the terminal is not the session's controlling one (no job
// control there, so nobody else to leave it to).
TEST(Terminal, TakenAlsoWhenNotTheControllingTerminal)
{
    ProbeSession session;
    std::string skip;
    if (!session.Open(skip))
        GTEST_SKIP() << skip;
    ASSERT_TRUE(session.Start(false));
    ExpectRunning(session);
    session.Type("r");
    const std::optional<int> status = session.NextStatus(WAIT_MS);
    ASSERT_TRUE(status && WIFEXITED(*status)) << "the key did not reach the probe";
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    ExpectRestored(session);
}

} // namespace
