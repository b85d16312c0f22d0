#pragma once
// A manual-reset event for the drawing handoff: set stays set until reset. Waiting spins briefly
// before sleeping in the kernel, but only while the thread that will set the event is awake on
// another processor; when both share one processor a spin would only delay that thread.
#include <atomic>
#include <cstdint>

namespace Kit {

// Where a thread last ran and whether it is awake; published so that waiters can choose to spin.
struct ThreadPresence {
    std::atomic<std::int32_t> cpu{-1};
    std::atomic<bool> awake{true};
};

class ManualResetEvent {
public:
    // Sets the event. woken, when given, is the presence of the thread that waits for this event:
    // if it sleeps it is marked awake at once, so that its answer is awaited with a spin rather
    // than with a second sleep (after an idle pause both threads would otherwise keep waking each
    // other through the kernel, command after command).
    void Set(ThreadPresence* woken = nullptr);
    void Reset() { state.store(0, std::memory_order_relaxed); }
    bool IsSet() const { return state.load(std::memory_order_acquire) != 0; }

    // Waits until the event is set. setter is the thread expected to set it (may be null: no spin);
    // self is the waiting thread's own presence (may be null); beforeSleep, when given, runs once
    // before the thread goes to sleep in the kernel (not when the spin caught the event).
    void Wait(const ThreadPresence* setter, ThreadPresence* self, void (*beforeSleep)() = nullptr);
    // As Wait, for at most timeoutMs milliseconds; false on time-out.
    bool WaitFor(std::int32_t timeoutMs, ThreadPresence* self);

private:
    std::atomic<std::uint32_t> state{0};
    std::atomic<std::uint32_t> sleepers{0};
};

// Records the calling thread's processor in presence (cheap: no system call on Linux).
void PublishCpu(ThreadPresence& presence);

} // namespace Kit
