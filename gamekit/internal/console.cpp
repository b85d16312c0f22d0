#include "gamekit/internal/console.h"

#include "gamekit/internal/ending.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace Kit::Console {
namespace {

// A generous bound: a stuck game must not let a flood of forwarded keys grow memory without end.
constexpr std::size_t MAX_QUEUED_EVENTS = 65536;

// In a recorded or replayed session the game thread's calls that look at the queue are observations,
// numbered by the session. A key joins the queue only at an observation, so the recording can say
// which one first saw it and a replay can make the same call see it again.
struct State {
    std::mutex lock;
    std::condition_variable changed;          // Signalled on every push and on the end of input.
    std::deque<Platform::KeyEvent> events;    // Guarded by lock.
    bool endOfInput = false;                  // Guarded by lock.
    Session::Mode mode = Session::Mode::Live; // Set before the feeders start.
    std::deque<Platform::KeyEvent> staged;         // Guarded by lock: recording, pushed, not yet observed.
    bool endStaged = false;                   // Guarded by lock: recording, the end of input pushed.
};

State& Get()
{
    static State state;
    return state;
}

// Recording: what was pushed since the last observation joins the queue at this one.
void Admit(State& g, std::uint64_t observation)
{
    for (const Platform::KeyEvent& e : g.staged) {
        g.events.push_back(e);
        Session::RecordKey(observation, e);
    }
    g.staged.clear();
    if (g.endStaged && !g.endOfInput) {
        g.endOfInput = true;
        Session::RecordEndOfInput(observation);
    }
}

// At the start of every observation, under lock (held by hold). A replay of a recording cut short
// ends at the first observation past the cut: a poll loop would otherwise spin there for ever.
// Ending the program takes the reader thread down, which may need this lock. Returns the
// observation's number (0 in a live session).
std::uint64_t Observe(State& g, std::unique_lock<std::mutex>& hold)
{
    if (g.mode == Session::Mode::Live)
        return 0;
    const std::uint64_t observation = Session::Observe();
    if (g.mode == Session::Mode::Record) {
        Admit(g, observation);
        return observation;
    }
    if (Session::PastTheRecording(observation)) {
        hold.unlock();
        Session::EndPastTheRecording();
    }
    for (const Recording::Key& k : Session::KeysUpTo(observation))
        g.events.push_back(k.event);
    if (Session::EndOfInputBy(observation))
        g.endOfInput = true;
    return observation;
}

// One observation that does not wait: the event at the front of the queue, taken off it when take.
std::optional<Platform::KeyEvent> LookAtFront(bool take)
{
    EndIfAsked();
    State& g = Get();
    std::unique_lock hold(g.lock);
    Observe(g, hold);
    if (g.events.empty())
        return std::nullopt;
    Platform::KeyEvent e = g.events.front();
    if (take)
        g.events.pop_front();
    return e;
}

} // namespace

void Push(const Platform::KeyEvent& event)
{
    State& g = Get();
    {
        std::lock_guard hold(g.lock);
        if (g.mode == Session::Mode::Live) {
            if (g.events.size() >= MAX_QUEUED_EVENTS)
                return;
            g.events.push_back(event);
        } else if (g.mode == Session::Mode::Record) {
            if (g.events.size() + g.staged.size() >= MAX_QUEUED_EVENTS)
                return;
            g.staged.push_back(event);
        } else {
            return; // A replay's keys come from the recording.
        }
    }
    g.changed.notify_all();
}

std::optional<Platform::KeyEvent> Peek()
{
    return LookAtFront(false);
}

std::optional<Platform::KeyEvent> TryPop()
{
    return LookAtFront(true);
}

Platform::KeyEvent WaitPop()
{
    const std::optional<Platform::KeyEvent> e = WaitPopOrEnd();
    if (!e)
        EndProgram({}, 0);
    return *e;
}

std::optional<Platform::KeyEvent> WaitPopOrEnd()
{
    Session::Pause();
    State& g = Get();
    std::unique_lock hold(g.lock);
    const std::uint64_t observation = Observe(g, hold);
    const bool nothing = g.events.empty() && !g.endOfInput;
    if (nothing && g.mode == Session::Mode::Record) {
        // One observation however long it waits: what ends the wait joins at its number, and so
        // does a window event told meanwhile.
        Session::FlushRecording();
        g.changed.wait(hold, [&] { return !g.staged.empty() || g.endStaged || EndAsked(); });
        Admit(g, observation);
        Session::ReadWaited();
    } else if (nothing && g.mode == Session::Mode::Replay) {
        // The recording has nothing to end this wait. Ending the program takes the reader thread
        // down, which may need this lock.
        hold.unlock();
        Session::WaitWithoutKey(observation);
        hold.lock();
        g.endOfInput = true;
    } else {
        g.changed.wait(hold, [&] { return !g.events.empty() || g.endOfInput || EndAsked(); });
    }
    if (EndAsked()) {
        hold.unlock(); // Ending the program takes the reader thread down, which may need this lock.
        EndIfAsked();
    }
    if (g.events.empty())
        return std::nullopt;
    Platform::KeyEvent e = g.events.front();
    g.events.pop_front();
    return e;
}

void MarkEndOfInput()
{
    State& g = Get();
    {
        std::lock_guard hold(g.lock);
        if (g.mode == Session::Mode::Live)
            g.endOfInput = true;
        else if (g.mode == Session::Mode::Record)
            g.endStaged = true;
        else
            return;
    }
    g.changed.notify_all();
}

void Interrupt()
{
    // Under the lock: a waiter between its test and its sleep still hears it, and the game thread,
    // which may end the program at once, cannot pass its wait before this thread is done with it.
    State& g = Get();
    std::lock_guard hold(g.lock);
    g.changed.notify_all();
}

bool InputEnded()
{
    EndIfAsked();
    State& g = Get();
    std::unique_lock hold(g.lock);
    Observe(g, hold);
    return g.endOfInput && g.events.empty();
}

void UseSession(Session::Mode mode)
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    g.mode = mode;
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
    g.staged.clear();
    g.endStaged = false;
}

} // namespace Kit::Console
