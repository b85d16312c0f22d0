#include "gamekit/internal/event.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Kit {
namespace {

// About 10 to 40 microseconds of spinning, depending on the processor's pause instruction: long
// enough to catch the next command of a game that draws a frame, short enough to waste nothing when
// the game goes to sleep.
constexpr int SPIN_LIMIT = 4000;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

long FutexWait(std::atomic<std::uint32_t>* word, std::uint32_t expected, const timespec* timeout)
{
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, timeout,
                   nullptr, 0);
}

void FutexWakeAll(std::atomic<std::uint32_t>* word)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr,
            0);
}

bool WorthSpinning(const ThreadPresence* setter)
{
    if (setter == nullptr || !setter->awake.load(std::memory_order_relaxed))
        return false;
    const int here = sched_getcpu();
    const int there = setter->cpu.load(std::memory_order_relaxed);
    return here >= 0 && there >= 0 && here != there;
}

} // namespace

void PublishCpu(ThreadPresence& presence)
{
    // Written only when it changes: the other thread reads it at every wait, and each write would
    // move its cache line across, once a command.
    const int here = sched_getcpu();
    if (presence.cpu.load(std::memory_order_relaxed) != here)
        presence.cpu.store(here, std::memory_order_relaxed);
}

void ManualResetEvent::Set(ThreadPresence* woken)
{
    state.store(1, std::memory_order_seq_cst);
    // Paired with the sleeper count raised before re-checking state: either the sleeper sees the
    // event set, or we see the sleeper and wake it.
    if (sleepers.load(std::memory_order_seq_cst) != 0) {
        if (woken != nullptr)
            woken->awake.store(true, std::memory_order_relaxed);
        FutexWakeAll(&state);
    }
}

void ManualResetEvent::Wait(const ThreadPresence* setter, ThreadPresence* self, void (*beforeSleep)())
{
    if (IsSet())
        return;
    if (self != nullptr)
        PublishCpu(*self);
    if (WorthSpinning(setter)) {
        for (int i = 0; i < SPIN_LIMIT; ++i) {
            if (IsSet())
                return;
            CpuRelax();
        }
    }
    if (beforeSleep != nullptr) {
        beforeSleep();
        if (IsSet())
            return;
    }
    if (self != nullptr)
        self->awake.store(false, std::memory_order_relaxed);
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    while (state.load(std::memory_order_seq_cst) == 0)
        FutexWait(&state, 0, nullptr);
    sleepers.fetch_sub(1, std::memory_order_relaxed);
    if (self != nullptr) {
        self->awake.store(true, std::memory_order_relaxed);
        PublishCpu(*self);
    }
}

bool ManualResetEvent::WaitFor(std::int32_t timeoutMs, ThreadPresence* self)
{
    if (IsSet())
        return true;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    if (self != nullptr)
        self->awake.store(false, std::memory_order_relaxed);
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    bool set = true;
    while (state.load(std::memory_order_seq_cst) == 0) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
        if (left.tv_nsec < 0) {
            left.tv_sec -= 1;
            left.tv_nsec += 1000000000L;
        }
        if (left.tv_sec < 0) {
            set = state.load(std::memory_order_seq_cst) != 0;
            break;
        }
        FutexWait(&state, 0, &left);
    }
    sleepers.fetch_sub(1, std::memory_order_relaxed);
    if (self != nullptr)
        self->awake.store(true, std::memory_order_relaxed);
    return set;
}

} // namespace Kit
