// The headless terminal for unit tests: input comes from a script, output is collected.
#include "gamekit/platform/null_terminal_control.h"
#include "gamekit/platform/platform.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

namespace NullTerminal {
namespace {

struct State {
    std::mutex lock;
    std::condition_variable scripted;      // Signalled when input or the end of input is scripted.
    std::deque<std::string> chunks;        // Guarded by lock.
    bool endOfInput = false;               // Guarded by lock.
    bool inputIsTerminal = false;          // Guarded by lock.
    std::string output;                    // Guarded by lock: written out.
    std::string queued;                    // Guarded by lock: queued, not yet written out.
    std::int32_t outputWrites = 0;         // Guarded by lock.
    std::int32_t enterRawModeCalls = 0;    // Guarded by lock.
    std::int32_t restoreTerminalCalls = 0; // Guarded by lock.
};

// Built on first use, so it exists before any module that uses it registers a finaliser.
State& Get()
{
    static State state;
    return state;
}

} // namespace

void Reset()
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    g.chunks.clear();
    g.endOfInput = false;
    g.inputIsTerminal = false;
    g.output.clear();
    g.queued.clear();
    g.outputWrites = 0;
    g.enterRawModeCalls = 0;
    g.restoreTerminalCalls = 0;
}

void SetInputIsTerminal(bool terminal)
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    g.inputIsTerminal = terminal;
}

void ScriptInput(std::string_view bytes)
{
    if (bytes.empty())
        return;
    State& g = Get();
    {
        std::lock_guard hold(g.lock);
        g.chunks.emplace_back(bytes);
    }
    g.scripted.notify_all();
}

void ScriptEndOfInput()
{
    State& g = Get();
    {
        std::lock_guard hold(g.lock);
        g.endOfInput = true;
    }
    g.scripted.notify_all();
}

std::string Output()
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    std::string all = std::exchange(g.output, {});
    all += std::exchange(g.queued, {});
    return all;
}

std::string WrittenOut()
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    return std::exchange(g.output, {});
}

std::int32_t OutputWrites()
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    return std::exchange(g.outputWrites, 0);
}

std::int32_t EnterRawModeCalls()
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    return g.enterRawModeCalls;
}

std::int32_t RestoreTerminalCalls()
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    return g.restoreTerminalCalls;
}

} // namespace NullTerminal

namespace Platform {

bool InputIsTerminal()
{
    NullTerminal::State& g = NullTerminal::Get();
    std::lock_guard hold(g.lock);
    return g.inputIsTerminal;
}

void EnterRawMode()
{
    NullTerminal::State& g = NullTerminal::Get();
    std::lock_guard hold(g.lock);
    ++g.enterRawModeCalls;
}

void RestoreTerminal()
{
    NullTerminal::State& g = NullTerminal::Get();
    std::lock_guard hold(g.lock);
    ++g.restoreTerminalCalls;
}

std::ptrdiff_t ReadInput(std::span<unsigned char> buffer, std::int32_t timeoutMs)
{
    NullTerminal::State& g = NullTerminal::Get();
    std::unique_lock hold(g.lock);
    const auto ready = [&] { return !g.chunks.empty() || g.endOfInput; };
    if (timeoutMs < 0)
        g.scripted.wait(hold, ready);
    else if (!g.scripted.wait_for(hold, std::chrono::milliseconds(timeoutMs), ready))
        return 0;
    if (g.chunks.empty())
        return -1;
    if (buffer.empty())
        return 0;
    std::string& chunk = g.chunks.front();
    const std::size_t count = std::min(buffer.size(), chunk.size());
    std::memcpy(buffer.data(), chunk.data(), count);
    chunk.erase(0, count);
    if (chunk.empty())
        g.chunks.pop_front();
    return static_cast<std::ptrdiff_t>(count);
}

void QueueOutput(std::string_view bytes)
{
    NullTerminal::State& g = NullTerminal::Get();
    std::lock_guard hold(g.lock);
    g.queued.append(bytes);
}

void FlushOutput()
{
    NullTerminal::State& g = NullTerminal::Get();
    std::lock_guard hold(g.lock);
    if (g.queued.empty())
        return;
    g.output.append(g.queued);
    g.queued.clear();
    ++g.outputWrites;
}

void WriteEcho(std::string_view bytes)
{
    QueueOutput(bytes);
    FlushOutput();
}

} // namespace Platform
