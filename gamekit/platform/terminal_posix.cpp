// The terminal part of the platform layer on POSIX: raw mode while the game runs, and the exact
// previous settings back however the program ends.
//
// Raw mode switches off ICANON, ECHO and IEXTEN (keys arrive one by one, unechoed, Ctrl-V and Ctrl-O
// not swallowed), ICRNL and INLCR (Enter arrives as CR, the console's 13), and IXON (Ctrl-S cannot
// freeze the game's output). ISIG stays on, so Ctrl-C, Ctrl-Z and Ctrl-\ keep working as the
// console's processed input does; OPOST stays on, so "\n" still starts a new line.
//
// Standard output is queued in a fixed buffer whose bounds are lock-free atomics, so that a signal
// that ends the program can still write out what the game wrote before it.
//
// Everything the signal handlers touch is written before they are installed, or is a lock-free
// atomic; they call only write, poll, tcsetattr, tcgetpgrp, getpgrp, fcntl, sigaction,
// pthread_sigmask and raise.
#include "gamekit/platform/platform.h"
#include "gamekit/platform/startorder.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Platform {
namespace {

constexpr int INPUT = STDIN_FILENO;
constexpr int OUTPUT = STDOUT_FILENO;

// Signals whose default action ends the program; the terminal is restored first (and queued output
// written), then the signal's usual outcome (exit status, core) follows. The real-time signals are
// added when the handlers are installed.
constexpr std::array FIXED_ENDING_SIGNALS = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// After a crash the action from before ours is put back, so that a sanitizer or other tool that
// set one still reports; the rest end by their default action, whatever was there before.
constexpr std::array CRASH_SIGNALS = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

constexpr std::size_t OUTPUT_BYTES = 16 * 1024;

// Big enough for the handlers and for a sanitizer's report chained after them.
constexpr std::size_t ALT_STACK_BYTES = 64 * 1024;

// As far as we know: in our raw mode, being put back by one thread, or as it was.
enum class TerminalState : std::uint8_t { AsSaved, Raw, Restoring };

// How long a handler waits for another thread's restore before it ends the program anyway: a write
// to an output that nobody reads must not keep the program from ending.
constexpr int HANDOVER_WAIT_MS = 3000;

struct State {
    // Written by the first EnterRawMode before any handler is installed, read-only afterwards.
    termios saved{};
    termios raw{};
    int savedFlags = 0;
    std::array<struct sigaction, NSIG> previous{}; // The action each crash signal had before ours.
    struct sigaction onStop {};                    // Our SIGTSTP action, put back after a resume.
    sigset_t handled{};                            // Every signal we handle, blocked in our handlers.
    alignas(16) std::array<char, ALT_STACK_BYTES> altStack{};

    // Queued standard output: bytes[begin, end) are still to be written. Only the game thread
    // writes them and moves the bounds; a handler writes out what lies between them.
    std::array<char, OUTPUT_BYTES> output{};
    std::atomic<std::size_t> outputBegin{0};
    std::atomic<std::size_t> outputEnd{0};
    std::atomic<bool> handlersInstalled{false};

    // Read by signal handlers, hence lock-free atomics.
    std::atomic<bool> haveSaved{false}; // saved, raw and savedFlags are valid.
    std::atomic<bool> wantRaw{false};   // Between EnterRawMode and RestoreTerminal.
    std::atomic<TerminalState> terminal{TerminalState::AsSaved};
    // Signals that end the program may come to several threads at once: the first handler writes
    // out and restores, the others wait for it, as the first to return ends the program.
    std::atomic<bool> ending{false};
    std::atomic<bool> endingDone{false};
};
State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers need lock-free flags");
static_assert(std::atomic<std::size_t>::is_always_lock_free, "signal handlers need lock-free bounds");
static_assert(std::atomic<TerminalState>::is_always_lock_free, "signal handlers need a lock-free state");

// tcsetattr from a background process group would stop us with SIGTTOU; blocked, the call goes
// through, which is what a restore at the end wants.
void SetTerminal(const termios& settings)
{
    sigset_t ttou;
    sigset_t old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &old);
    while (tcsetattr(INPUT, TCSANOW, &settings) == -1 && errno == EINTR) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void RestoreFlags()
{
    while (fcntl(INPUT, F_SETFL, g.savedFlags) == -1 && errno == EINTR) {
    }
}

// Async-signal-safe: waits in 1 ms steps until done() or HANDOVER_WAIT_MS have passed.
template <typename Done> void WaitAWhileFor(Done done)
{
    for (int waited = 0; !done() && waited < HANDOVER_WAIT_MS; ++waited)
        poll(nullptr, 0, 1);
}

// Async-signal-safe. The caller has the signals we handle blocked, so no handler of ours runs on
// this thread while it restores: one that waits for the restore would wait for itself.
void RestoreSaved()
{
    if (!g.haveSaved.load())
        return;
    const int savedErrno = errno;
    TerminalState raw = TerminalState::Raw;
    if (g.terminal.compare_exchange_strong(raw, TerminalState::Restoring)) {
        SetTerminal(g.saved);
        g.terminal.store(TerminalState::AsSaved);
    } else {
        // Another thread is at it; returning first could let the program end before it is done.
        WaitAWhileFor([] { return g.terminal.load() != TerminalState::Restoring; });
    }
    RestoreFlags();
    errno = savedErrno;
}

// A terminal that is not our session's controlling one has no job control, so no other group to
// leave it to: a program that hands the game a pseudo-terminal of its own, for one.
// Async-signal-safe, and leaves errno as it was.
bool InForeground()
{
    const int savedErrno = errno;
    const pid_t foreground = tcgetpgrp(INPUT);
    const bool ours = foreground == getpgrp() || (foreground == -1 && errno == ENOTTY);
    errno = savedErrno;
    return ours;
}

// Async-signal-safe. Only the foreground process may take the terminal: after "bg" we leave it be.
void ApplyRaw()
{
    if (!g.haveSaved.load() || !g.wantRaw.load() || !InForeground())
        return;
    const int savedErrno = errno;
    while (tcsetattr(INPUT, TCSANOW, &g.raw) == -1 && errno == EINTR) {
    }
    g.terminal.store(TerminalState::Raw);
    errno = savedErrno;
}

enum class WriteResult : std::uint8_t { Written, Closed, Failed };

// Writes bytes to fd whole, waiting while a non-blocking descriptor is full. Async-signal-safe.
// done, when given, is moved along as bytes go out, so that a handler never writes them twice.
WriteResult WriteAll(int fd, const char* bytes, std::size_t size, std::atomic<std::size_t>* done = nullptr)
{
    std::size_t at = 0;
    while (at < size) {
        const ssize_t count = write(fd, bytes + at, size - at);
        if (count > 0) {
            at += static_cast<std::size_t>(count);
            if (done != nullptr)
                done->fetch_add(static_cast<std::size_t>(count), std::memory_order_release);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{fd, POLLOUT, 0};
            if (poll(&writable, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        return count < 0 && errno == EPIPE ? WriteResult::Closed : WriteResult::Failed;
    }
    return WriteResult::Written;
}

// From a handler: what the game queued and has not yet written. The program is ending, so the
// bounds stay as they are. Async-signal-safe; leaves errno as it was.
void WriteQueuedFromHandler()
{
    const int savedErrno = errno;
    const std::size_t begin = g.outputBegin.load(std::memory_order_acquire);
    const std::size_t end = g.outputEnd.load(std::memory_order_acquire);
    if (begin < end)
        WriteAll(OUTPUT, g.output.data() + begin, end - begin);
    errno = savedErrno;
}

// Async-signal-safe.
void SetDefaultAction(int signal)
{
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
}

// Async-signal-safe: the signal's default action, now, on this thread.
void RaiseUnblocked(int signal)
{
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
}

// A write to a closed output while SIGPIPE is ignored: end as the signal would have.
[[noreturn]] void EndByBrokenOutput()
{
    RestoreTerminal();
    SetDefaultAction(SIGPIPE);
    RaiseUnblocked(SIGPIPE);
    _exit(128 + SIGPIPE);
}

void CheckWritten(WriteResult result)
{
    if (result == WriteResult::Closed)
        EndByBrokenOutput();
    // Any other failure (a hung-up terminal, a full disk): the bytes have nowhere to go.
}

bool IsCrash(int signal)
{
    for (int crash : CRASH_SIGNALS)
        if (crash == signal)
            return true;
    return false;
}

void OnEndingSignal(int signal)
{
    g.wantRaw.store(false); // A resume meanwhile must not take the terminal again.
    if (!g.ending.exchange(true)) {
        WriteQueuedFromHandler();
        RestoreSaved();
        g.endingDone.store(true);
    } else {
        WaitAWhileFor([] { return g.endingDone.load(); });
        RestoreSaved(); // Only when the first handler could not get to it in time.
    }
    // Raise again with the next action in place: the signal is blocked while this handler runs, so
    // it is delivered as the handler returns (a hardware fault would also recur).
    if (IsCrash(signal))
        sigaction(signal, &g.previous[static_cast<std::size_t>(signal)], nullptr);
    else
        SetDefaultAction(signal);
    raise(signal);
}

void OnStopSignal(int)
{
    const int savedErrno = errno;
    WriteQueuedFromHandler(); // Shown before the shell's prompt, not after the resume.
    RestoreSaved();
    SetDefaultAction(SIGTSTP);
    RaiseUnblocked(SIGTSTP); // Stops the process here; SIGCONT lets it go on.
    sigaction(SIGTSTP, &g.onStop, nullptr);
    ApplyRaw();
    errno = savedErrno;
}

// Also taken when the process was stopped by other means (SIGSTOP, a debugger).
void OnContinueSignal(int)
{
    ApplyRaw();
}

void RestoreAtExit()
{
    RestoreTerminal();
}

// The crash handlers run on an alternate stack so that a stack overflow still restores the
// terminal. Only the calling thread (the game's) gets it; one set up already is kept.
void InstallAltStack()
{
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0)
        return;
    stack_t ours{};
    ours.ss_sp = g.altStack.data();
    ours.ss_size = g.altStack.size();
    sigaltstack(&ours, nullptr);
}

template <typename Each> void ForEachEndingSignal(Each each)
{
    for (int signal : FIXED_ENDING_SIGNALS)
        each(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        each(signal);
}

// A signal that was ignored when the program started (nohup, a shell without job control) stays
// ignored. One that already has a handler keeps it (the snapshot request on SIGUSR1, a tool's), except
// a crash, whose handler ours hands on to.
void InstallHandlers()
{
    sigemptyset(&g.handled);
    ForEachEndingSignal([](int signal) { sigaddset(&g.handled, signal); });
    sigaddset(&g.handled, SIGTSTP);
    sigaddset(&g.handled, SIGCONT);

    ForEachEndingSignal([](int signal) {
        struct sigaction& previous = g.previous[static_cast<std::size_t>(signal)];
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            return;
        const bool ownHandler = (previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL;
        if (ownHandler && !IsCrash(signal))
            return;
        struct sigaction action {};
        action.sa_handler = OnEndingSignal;
        action.sa_flags = SA_ONSTACK;
        action.sa_mask = g.handled;
        sigaction(signal, &action, nullptr);
    });

    struct sigaction previous {};
    g.onStop.sa_handler = OnStopSignal;
    g.onStop.sa_flags = SA_RESTART | SA_ONSTACK;
    g.onStop.sa_mask = g.handled;
    if (sigaction(SIGTSTP, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
        sigaction(SIGTSTP, &g.onStop, nullptr);

    struct sigaction onContinue {};
    onContinue.sa_handler = OnContinueSignal;
    onContinue.sa_flags = SA_RESTART | SA_ONSTACK;
    sigemptyset(&onContinue.sa_mask);
    sigaction(SIGCONT, &onContinue, nullptr);
}

bool SaveSettings()
{
    int result;
    while ((result = tcgetattr(INPUT, &g.saved)) == -1 && errno == EINTR) {
    }
    if (result != 0)
        return false;
    while ((g.savedFlags = fcntl(INPUT, F_GETFL)) == -1 && errno == EINTR) {
    }
    if (g.savedFlags == -1)
        return false;
    g.raw = g.saved;
    g.raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    g.raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IXON);
    g.raw.c_cc[VMIN] = 1; // A read returns as soon as one byte is there; poll does the waiting.
    g.raw.c_cc[VTIME] = 0;
    return true;
}

} // namespace

bool InputIsTerminal()
{
    static const bool terminal = isatty(INPUT) == 1;
    return terminal;
}

void EnterRawMode()
{
    // Queued output must reach its place however the program ends, also without a terminal.
    if (!g.handlersInstalled.load()) {
        if (InputIsTerminal() && SaveSettings())
            g.haveSaved.store(true);
        InstallAltStack();
        InstallHandlers();
        std::atexit(RestoreAtExit);
        g.handlersInstalled.store(true);
    }
    if (!g.haveSaved.load())
        return;
    g.wantRaw.store(true);
    ApplyRaw();
}

void RestoreTerminal()
{
    g.wantRaw.store(false);
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &g.handled, &old);
    RestoreSaved();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

std::ptrdiff_t ReadInput(std::span<unsigned char> buffer, std::int32_t timeoutMs)
{
    if (buffer.empty())
        return 0;
    pollfd ready{INPUT, POLLIN, 0};
    const int polled = poll(&ready, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (polled == 0)
        return 0;
    if (polled < 0)
        return errno == EINTR ? 0 : -1;
    const ssize_t count = read(INPUT, buffer.data(), buffer.size());
    if (count > 0)
        return count;
    if (count == 0)
        return -1;
    // Someone may have made standard input non-blocking; poll's word is then only a hint.
    return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
}

void FlushOutput()
{
    const std::size_t begin = g.outputBegin.load(std::memory_order_relaxed);
    const std::size_t end = g.outputEnd.load(std::memory_order_relaxed);
    WriteResult result = WriteResult::Written;
    if (begin < end)
        result = WriteAll(OUTPUT, g.output.data() + begin, end - begin, &g.outputBegin);
    // End first: a handler between the two stores sees nothing left to write.
    g.outputEnd.store(0, std::memory_order_release);
    g.outputBegin.store(0, std::memory_order_release);
    CheckWritten(result);
}

void QueueOutput(std::string_view bytes)
{
    while (!bytes.empty()) {
        std::size_t end = g.outputEnd.load(std::memory_order_relaxed);
        if (end == g.output.size()) {
            FlushOutput();
            end = 0;
        }
        const std::size_t now = std::min(bytes.size(), g.output.size() - end);
        std::memcpy(g.output.data() + end, bytes.data(), now);
        g.outputEnd.store(end + now, std::memory_order_release);
        bytes.remove_prefix(now);
    }
}

void WriteEcho(std::string_view bytes)
{
    static const bool outputIsTerminal = isatty(OUTPUT) == 1;
    if (outputIsTerminal || !InputIsTerminal()) {
        QueueOutput(bytes);
        FlushOutput();
        return;
    }
    // Standard output goes to a file or a pipe; the player still sees what they type.
    WriteAll(INPUT, bytes.data(), bytes.size());
}

} // namespace Platform
