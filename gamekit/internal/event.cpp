#include "gamekit/internal/event.h"

#include "gamekit/internal/cpurelax.h"
#include "gamekit/platform/platform.h"

#include <ctime>
#include <sched.h>

namespace Kit {
namespace {

// How long a waiter spins or yields before it sleeps: long enough to catch the next command of a game
// that draws a frame, and a thread that steps onto another processor; short enough to waste nothing
// when the other thread goes to sleep.
constexpr std::int64_t WAIT_BEFORE_SLEEP_NS = 100'000;

std::int64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

enum class Way { SPIN, YIELD, SLEEP };

// Spinning pays only while the setter runs elsewhere; on this processor it would only hold the setter
// off, so the waiter yields to it; a woken setter may still land here.
Way HowToWait(const ThreadPresence* setter)
{
    if (setter == nullptr)
        return Way::SLEEP;
    switch (setter->state.load(std::memory_order_relaxed)) {
    case ThreadPresence::WAKING:
        return Way::YIELD;
    case ThreadPresence::RUNNING: {
        if (!Platform::WaitersMaySpin())
            return Way::SLEEP;
        const int here = Platform::CurrentProcessor();
        const int there = setter->cpu.load(std::memory_order_relaxed);
        if (here < 0 || there < 0)
            return Way::SLEEP;
        return here == there ? Way::YIELD : Way::SPIN;
    }
    default:
        return Way::SLEEP;
    }
}

// Waits without sleeping while that pays, for at most WAIT_BEFORE_SLEEP_NS; true when the event came.
bool WaitAwake(const ManualResetEvent& event, const ThreadPresence* setter)
{
    // Pauses between two looks at the clock.
    const std::int32_t pausesPerClockRead = Platform::PausesPerClockRead();
    std::int64_t deadline = 0;
    for (;;) {
        const Way way = HowToWait(setter);
        if (way == Way::SLEEP)
            return false;
        if (way == Way::YIELD) {
            sched_yield();
        } else {
            for (std::int32_t i = 0; i < pausesPerClockRead; ++i) {
                if (event.IsSet())
                    return true;
                CpuRelax();
            }
        }
        if (event.IsSet())
            return true;
        const std::int64_t now = NowNs();
        if (deadline == 0)
            deadline = now + WAIT_BEFORE_SLEEP_NS;
        else if (now >= deadline)
            return false;
    }
}

} // namespace

void PublishCpu(ThreadPresence& presence)
{
    // Written only when they change: the other thread reads them at every wait, and each write would
    // move their cache line across, once a command.
    const int here = Platform::CurrentProcessor();
    if (presence.cpu.load(std::memory_order_relaxed) != here)
        presence.cpu.store(here, std::memory_order_relaxed);
    if (presence.state.load(std::memory_order_relaxed) != ThreadPresence::RUNNING)
        presence.state.store(ThreadPresence::RUNNING, std::memory_order_relaxed);
}

// The kernel likes to wake a thread on the processor of the thread that woke it (on virtual machines,
// whose idle processors look taken, nearly always); the two then take turns on one processor at
// several microseconds a command while others idle. Stepping onto another processor ends that.
void StepAside(const ThreadPresence& other, ThreadPresence& self)
{
    const int here = Platform::CurrentProcessor();
    if (here < 0 || here != other.cpu.load(std::memory_order_relaxed))
        return;
    if (Platform::StepOffProcessor(here))
        PublishCpu(self);
}

void ManualResetEvent::Set(ThreadPresence* woken)
{
    flag.store(1, std::memory_order_seq_cst);
    // Paired with the sleeper count raised before re-checking the flag: either the sleeper sees the
    // event set, or we see the sleeper and wake it.
    if (sleepers.load(std::memory_order_seq_cst) != 0) {
        if (woken != nullptr)
            woken->state.store(ThreadPresence::WAKING, std::memory_order_relaxed);
        Platform::WakeWordWaiters(flag);
    }
}

void ManualResetEvent::Wait(const ThreadPresence* setter, ThreadPresence* self, void (*beforeSleep)())
{
    if (IsSet())
        return;
    if (self != nullptr)
        PublishCpu(*self);
    if (WaitAwake(*this, setter))
        return;
    if (beforeSleep != nullptr) {
        beforeSleep();
        if (IsSet())
            return;
    }
    if (self != nullptr)
        self->state.store(ThreadPresence::ASLEEP, std::memory_order_relaxed);
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    while (flag.load(std::memory_order_seq_cst) == 0)
        Platform::WaitForWord(flag, 0);
    sleepers.fetch_sub(1, std::memory_order_relaxed);
    if (self != nullptr) {
        PublishCpu(*self);
        if (setter != nullptr)
            StepAside(*setter, *self);
    }
}

} // namespace Kit
