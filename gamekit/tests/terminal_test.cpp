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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

struct ProbeOptions {
    // False: the terminal is not the session's own, as when a program hands a game a
    // pseudo-terminal to run on.
    bool controlling = true;
    const char* part = nullptr; // The probe's argument: which part it plays.
    int output = -1;            // Standard output, when not the terminal,
    int outputReader = -1;      // and the other end of its pipe, which only the test keeps.
    bool ignorePipeSignal = false;
};

// The relay, in the forked child: only calls that are safe after fork.
[[noreturn]] void RunRelay(int master, int terminal, int reports, const ProbeOptions& options)
{
    const bool controlling = options.controlling;
    if (options.outputReader >= 0)
        close(options.outputReader);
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
        dup2(options.output >= 0 ? options.output : terminal, STDOUT_FILENO);
        dup2(terminal, STDERR_FILENO);
        if (terminal > STDERR_FILENO)
            close(terminal);
        if (options.output > STDERR_FILENO)
            close(options.output);
        if (options.ignorePipeSignal)
            signal(SIGPIPE, SIG_IGN);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        execl(GAMEKIT_TERMINAL_PROBE, GAMEKIT_TERMINAL_PROBE, options.part, static_cast<char*>(nullptr));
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

// The probe on a pseudo-terminal of its own (the fixture below skips a test on a machine without
// them, so a terminal that cannot be opened here is a failure).
class ProbeSession {
public:
    ProbeSession()
    {
        if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
            return;
        }
        fcntl(master, F_SETFD, FD_CLOEXEC);
        before = Settings();
        flagsBefore = Flags();
    }

    // Starts the probe and waits for its "ready" (or, with ready empty, for nothing); false (with a
    // failure recorded) when it did not come.
    bool Start(const ProbeOptions& options = {}, std::string_view ready = "ready")
    {
        if (master < 0)
            return false;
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
            RunRelay(master, terminal, pipeEnds[1], options);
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
        if (!ready.empty() && !WaitForOutput(ready, WAIT_MS)) {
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

bool WaitForRawMode(const ProbeSession& session)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    while ((session.Settings().c_lflag & ECHO) != 0) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        usleep(5'000);
    }
    return true;
}

void ExpectRestored(const ProbeSession& session)
{
    EXPECT_EQ(Describe(session.Settings()), Describe(session.before));
    EXPECT_EQ(session.Flags(), session.flagsBefore);
}

// Starts the probe, checks it is running in raw mode, ends it by end (keys typed, a signal sent) and
// checks the terminal is restored. Its last wait status, or none (with a failure recorded) when it
// did not start or did not end.
std::optional<int> EndedFromRawMode(ProbeSession& session, const std::function<void()>& end)
{
    if (!session.Start())
        return std::nullopt;
    ExpectRunning(session);
    end();
    const std::optional<int> status = session.NextStatus(WAIT_MS);
    if (!status) {
        ADD_FAILURE() << "the probe did not end";
        return std::nullopt;
    }
    ExpectRestored(session);
    return status;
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

// Every test runs the probe on pseudo-terminals: a machine without them skips it.
class Terminal : public testing::Test {
protected:
    void SetUp() override
    {
        int master = -1;
        int terminal = -1;
        if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0)
            GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
        close(master);
        close(terminal);
    }
};

TEST_F(Terminal, RestoredHoweverTheProgramEnds)
{
    for (const EndingCase& c : ENDINGS) {
        SCOPED_TRACE(c.name);
        if (SANITIZED && c.undefined)
            continue;
        ProbeSession session;
        const std::optional<int> status = EndedFromRawMode(session, [&] { session.Type(c.keys); });
        if (!status)
            continue;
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

// Signals that end the program in several of its threads at once, while the kit holds text to write:
// the text comes out once and whole, and no handler ends the program while another is still writing
// it or putting the terminal back. A race, so tried a number of times.
TEST_F(Terminal, RestoredWhenSeveralThreadsEndTheProgramAtOnce)
{
    for (int attempt = 0; attempt < 20 && !HasFailure(); ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt + 1));
        ProbeSession session;
        const std::optional<int> status = EndedFromRawMode(session, [&] { session.Type("m"); });
        if (!status)
            continue;
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "status " << *status;
        const std::string text =
            session.output.substr(std::min(session.output.find("queued line 1\r\n"), session.output.size()));
        std::string expected;
        for (int line = 1; line <= 200; ++line)
            expected += "queued line " + std::to_string(line) + "\r\n";
        std::size_t copies = 0;
        for (std::size_t at = text.find("queued line 1\r\n"); at != std::string::npos;
             at = text.find("queued line 1\r\n", at + 1))
            ++copies;
        EXPECT_TRUE(text == expected)
            << "the text came " << copies << " times, in " << text.size() << " bytes (once is "
            << expected.size() << "); it ends \""
            << text.substr(text.size() - std::min<std::size_t>(text.size(), 40)) << '"';
    }
}

// What the program wrote to standard output before it failed reads before the failure's message.
TEST_F(Terminal, OutputBeforeAFailureMessageComesFirst)
{
    ProbeSession session;
    ASSERT_TRUE(session.Start());
    session.Type("f");
    ASSERT_TRUE(session.NextStatus(WAIT_MS).has_value());
    const std::size_t text = session.output.find("Loading...");
    const std::size_t message = session.output.find("FIO.Open: cannot open file");
    ASSERT_NE(text, std::string::npos) << session.output;
    ASSERT_NE(message, std::string::npos) << session.output;
    EXPECT_LT(text, message) << session.output;
}

// Every signal whose default action ends the program, sent from outside.
TEST_F(Terminal, RestoredAfterEverySignalThatEndsTheProgram)
{
    std::vector<int> signals = {SIGHUP,    SIGINT,       SIGQUIT, SIGTRAP, SIGUSR1,   SIGUSR2, SIGPIPE,
                                SIGALRM,   SIGTERM,      SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
                                SIGSTKFLT,
#endif
#ifdef SIGIO
                                SIGIO,
#endif
#ifdef SIGPWR
                                SIGPWR,
#endif
                                SIGRTMIN,  SIGRTMIN + 5, SIGRTMAX};
    if (!SANITIZED) {
        for (int crash : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
            signals.push_back(crash);
    }
    unsetenv("GAMEKIT_SNAPSHOT_DIR"); // SIGUSR1 asks for a snapshot only where a folder is set.
    for (int signal : signals) {
        SCOPED_TRACE(strsignal(signal));
        ProbeSession session;
        const std::optional<int> status = EndedFromRawMode(session, [&] { kill(session.Probe(), signal); });
        if (!status)
            continue;
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << "status " << *status;
    }
}

// Standard output closed under the program (game | head -c 1): it ends as SIGPIPE ends a program,
// with the terminal restored, whether SIGPIPE was left to its default or ignored.
TEST_F(Terminal, ClosedOutputEndsTheProgramAsSigpipeDoes)
{
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE default");
        ProbeSession session;
        int pipeEnds[2];
        ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
        const bool started = session.Start({.part = "writer",
                                            .output = pipeEnds[1],
                                            .outputReader = pipeEnds[0],
                                            .ignorePipeSignal = ignored});
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (!started)
            continue;
        ASSERT_TRUE(WaitForRawMode(session));
        session.Type("x");
        const std::optional<int> status = session.NextStatus(WAIT_MS);
        ASSERT_TRUE(status.has_value()) << "the probe did not end";
        ExpectRestored(session);
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGPIPE) << "status " << *status;
    }
}

// The design's modules start with the program: raw mode is on at the game's first line, and keys
// typed before its first console call wait in the queue instead of echoing.
TEST_F(Terminal, RawFromTheFirstLineAndEarlyKeysQueuedUnechoed)
{
    ProbeSession session;
    ASSERT_TRUE(session.Start({.part = "first-line"}, "first line: "));
    session.Type("abc");
    const std::optional<int> status = session.NextStatus(WAIT_MS);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << session.output;
    EXPECT_NE(session.output.find("first line: raw"), std::string::npos) << session.output;
    EXPECT_NE(session.output.find("keys abc"), std::string::npos) << session.output;
    EXPECT_EQ(session.output.find("abc"), session.output.find("keys abc") + 5)
        << "echoed: " << session.output;
    ExpectRestored(session);
}

// Text reaches the terminal before the program waits, and a signal that ends it still writes what
// it had not written yet.
TEST_F(Terminal, TextShowsBeforeAPauseAndBeforeASignalEndsTheProgram)
{
    {
        ProbeSession session;
        ASSERT_TRUE(session.Start({.part = "pause"}, ""));
        // The pause is 3 s: the text before it must come well before the text after it.
        ASSERT_TRUE(session.WaitForOutput("before the pause", 4 * WAIT_MS)) << session.output;
        const auto before = std::chrono::steady_clock::now();
        ASSERT_TRUE(session.WaitForOutput("after it", 4 * WAIT_MS)) << session.output;
        EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2000));
        ASSERT_TRUE(session.NextStatus(WAIT_MS).has_value());
        EXPECT_NE(session.output.find("before the pause, after it"), std::string::npos) << session.output;
    }
    ProbeSession session;
    ASSERT_TRUE(session.Start());
    session.Type("w");
    ASSERT_TRUE(session.WaitForOutput("computing", WAIT_MS));
    EXPECT_EQ(session.output.find("unfinished line"), std::string::npos) << "written before its time";
    session.Type("\x03");
    const std::optional<int> status = session.NextStatus(WAIT_MS);
    ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT);
    EXPECT_NE(session.output.find("unfinished line"), std::string::npos) << session.output;
    ExpectRestored(session);
}

// Auto-repeat at 30 a second into a game of 25 frames a second: the window gives a key-down for
// each repeat, so the game moves once a frame; the terminal must give the same.
TEST_F(Terminal, HeldKeyMovesAsFarAsInTheWindow)
{
    ProbeSession session;
    ASSERT_TRUE(session.Start({.part = "poll"}));
    constexpr int REPEATS = 60;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < REPEATS; ++i) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(33'333) * i);
        session.Type("\x1b[A");
    }
    ASSERT_TRUE(session.WaitForOutput(" frames", WAIT_MS)) << session.output;
    int moves = 0;
    int frames = 0;
    const std::size_t at = session.output.find("in two seconds: ");
    ASSERT_EQ(
        std::sscanf(session.output.c_str() + at, "in two seconds: %d moves in %d frames", &moves, &frames),
        2);
    std::printf("held Up at 30 a second for 2 s: %d moves in %d frames of 40 ms\n", moves, frames);
    // One move every frame the key was held; a key-up after each repeat would give one in two.
    EXPECT_GE(moves, frames * 8 / 10 - 2);
    session.Type("q");
    ASSERT_TRUE(session.NextStatus(WAIT_MS).has_value());
    EXPECT_NE(session.output.find("all: 60 moves"), std::string::npos)
        << "no repeat may be lost: " << session.output;
}

// A UTF-8 terminal: the name's echo and the text the program writes come in UTF-8; with standard
// output redirected, the echo still goes to the terminal and only the program's text to the file.
TEST_F(Terminal, LineEchoAndTextInUtf8AlsoWithOutputRedirected)
{
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const bool redirected : {false, true}) {
        SCOPED_TRACE(redirected ? "output redirected" : "output on the terminal");
        ProbeSession session;
        int pipeEnds[2] = {-1, -1};
        if (redirected) {
            ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
        }
        const bool started = session.Start(
            {.part = "line", .output = pipeEnds[1], .outputReader = pipeEnds[0]}, redirected ? "" : "Naam: ");
        if (redirected)
            close(pipeEnds[1]);
        ASSERT_TRUE(started);
        ASSERT_TRUE(WaitForRawMode(session));
        session.Type("Zo\xc3\xab\r");
        const std::optional<int> status = session.NextStatus(WAIT_MS);
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << session.output;
        const std::string greeting = "Hallo Zo\xc3\xab \xc3\xa9";
        if (!redirected) {
            EXPECT_NE(session.output.find("Naam: Zo\xc3\xab\r\n" + greeting), std::string::npos)
                << session.output;
            continue;
        }
        std::string file;
        char buffer[256];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            file.append(buffer, static_cast<std::size_t>(n));
        close(pipeEnds[0]);
        EXPECT_EQ(file, "Naam: " + greeting + "\n");
        EXPECT_EQ(session.output, "Zo\xc3\xab\r\n") << "only the echo shows on the terminal";
    }
    unsetenv("LC_ALL");
}

TEST_F(Terminal, SuspendRestoresAndResumeReturnsToRawMode)
{
    ProbeSession session;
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
TEST_F(Terminal, TakenAlsoWhenNotTheControllingTerminal)
{
    ProbeSession session;
    ASSERT_TRUE(session.Start({.controlling = false}));
    ExpectRunning(session);
    session.Type("r");
    const std::optional<int> status = session.NextStatus(WAIT_MS);
    ASSERT_TRUE(status && WIFEXITED(*status)) << "the key did not reach the probe";
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    ExpectRestored(session);
}

} // namespace
