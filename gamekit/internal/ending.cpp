#include "gamekit/internal/ending.h"

#include "gamekit/internal/console.h"
#include "gamekit/platform/platform.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace Kit {
namespace {

// How long a game thread may take to come to the console before the program ends without it.
constexpr auto TAKE_LIMIT = std::chrono::seconds(5);

struct Asked {
    std::mutex lock;
    std::string message; // Guarded by lock, written once before asked is set.
    int status = 0;
    std::atomic<bool> asked{false};
    std::atomic<bool> taken{false}; // By the game thread's EndIfAsked or by the fallback.
};

// Never destroyed: the fallback thread may still look at it while the program ends.
Asked& TheAsked()
{
    static Asked* asked = new Asked;
    return *asked;
}

void EndWithoutTheGameThread()
{
    Asked& a = TheAsked();
    std::this_thread::sleep_for(TAKE_LIMIT);
    if (a.taken.exchange(true))
        return;
    std::string line;
    int status = 0;
    {
        std::lock_guard hold(a.lock);
        line = a.message + "\n";
        status = a.status;
    }
    Platform::RestoreTerminal();
    const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    (void)written;
    Platform::ExitNow(status);
}

} // namespace

void WriteErrorLine(std::string_view line)
{
    // The console's text first, so that both streams on one terminal read in the order written.
    Platform::FlushOutput();
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void EndProgram(std::string_view message, int status)
{
    if (!message.empty())
        WriteErrorLine(message);
    Platform::FlushOutput();
    std::fflush(stdout);
    Platform::Exit(status);
}

void AskToEnd(std::string message, int status)
{
    Asked& a = TheAsked();
    {
        // The game thread takes the request under this lock, and ends the program (the console's
        // queue with it) only after the wake is done.
        std::lock_guard hold(a.lock);
        if (a.asked.load())
            return;
        a.message = std::move(message);
        a.status = status;
        a.asked.store(true);
        Console::Interrupt();
    }
    try {
        std::thread(EndWithoutTheGameThread).detach();
    } catch (const std::system_error&) {
        // No fallback: the game thread's next look at the console still ends the program.
    }
}

void EndIfAsked()
{
    Asked& a = TheAsked();
    if (!a.asked.load(std::memory_order_acquire))
        return;
    if (a.taken.exchange(true)) {
        // The fallback is ending the program this moment.
        for (;;)
            pause();
    }
    std::string message;
    int status = 0;
    {
        std::lock_guard hold(a.lock);
        message = a.message;
        status = a.status;
    }
    EndProgram(message, status);
}

bool EndAsked()
{
    return TheAsked().asked.load(std::memory_order_acquire);
}

} // namespace Kit
