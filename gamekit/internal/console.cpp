#include "gamekit/internal/console.h"

#include "gamekit/internal/ending.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace Console {
namespace {

// A generous bound: a stuck game must not let a flood of forwarded keys grow memory without end.
constexpr std::size_t MAX_QUEUED_EVENTS = 65536;

struct State {
    std::mutex lock;
    std::condition_variable changed;  // Signalled on every push and on the end of input.
    std::deque<Kit::KeyEvent> events; // Guarded by lock.
    bool endOfInput = false;          // Guarded by lock.
};

State& Get()
{
    static State state;
    return state;
}

} // namespace

void Push(const Kit::KeyEvent& event)
{
    State& g = Get();
    {
        std::lock_guard hold(g.lock);
        if (g.events.size() >= MAX_QUEUED_EVENTS)
            return;
        g.events.push_back(event);
    }
    g.changed.notify_all();
}

std::optional<Kit::KeyEvent> Peek()
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    if (g.events.empty())
        return std::nullopt;
    return g.events.front();
}

std::optional<Kit::KeyEvent> TryPop()
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    if (g.events.empty())
        return std::nullopt;
    Kit::KeyEvent e = g.events.front();
    g.events.pop_front();
    return e;
}

Kit::KeyEvent WaitPop()
{
    const std::optional<Kit::KeyEvent> e = WaitPopOrEnd();
    if (!e)
        Kit::EndProgram({}, 0);
    return *e;
}

std::optional<Kit::KeyEvent> WaitPopOrEnd()
{
    State& g = Get();
    std::unique_lock hold(g.lock);
    g.changed.wait(hold, [&] { return !g.events.empty() || g.endOfInput; });
    if (g.events.empty())
        return std::nullopt;
    Kit::KeyEvent e = g.events.front();
    g.events.pop_front();
    return e;
}

void MarkEndOfInput()
{
    State& g = Get();
    {
        std::lock_guard hold(g.lock);
        g.endOfInput = true;
    }
    g.changed.notify_all();
}

bool InputEnded()
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    return g.endOfInput && g.events.empty();
}

std::size_t Waiting()
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    return g.events.size();
}

void Clear()
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    g.events.clear();
    g.endOfInput = false;
}

} // namespace Console
