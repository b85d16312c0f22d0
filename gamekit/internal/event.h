#pragma once
// A manual-reset event for the drawing handoff: set stays set until reset. A waiter spins briefly
// while the thread that will set the event runs on another processor, yields while it shares the
// waiter's processor, and otherwise sleeps in the kernel.
#include <atomic>
#include <cstdint>

namespace Kit {

// Where a thread last ran and whether it runs; published so that waiters can choose how to wait.
struct ThreadPresence {
    enum State : std::uint8_t {
        ASLEEP,  // In the kernel, waiting for an event.
        WAKING,  // Woken, not yet running: it may come to run on the processor of its waker.
        RUNNING, // Running (or ready) on processor cpu.
    };
    std::atomic<std::int32_t> cpu{-1};
    std::atomic<std::uint8_t> state{RUNNING};
};

class ManualResetEvent {
public:
    // Sets the event. woken, when given, is the presence of the thread that waits for this event:
    // if it sleeps it is marked as waking, so that its answer is awaited without a sleep (after an
    // idle pause both threads would otherwise keep waking each other through the kernel).
    void Set(ThreadPresence* woken = nullptr);
    void Reset() { flag.store(0, std::memory_order_relaxed); }
    bool IsSet() const { return flag.load(std::memory_order_acquire) != 0; }

    // Waits until the event is set. setter is the thread expected to set it (may be null: no spin);
    // self is the waiting thread's own presence (may be null); beforeSleep, when given, runs once
    // before the thread goes to sleep in the kernel (not when the spin caught the event). A thread
    // woken from its sleep steps aside when it finds itself on the setter's processor.
    void Wait(const ThreadPresence* setter, ThreadPresence* self, void (*beforeSleep)() = nullptr);

private:
    std::atomic<std::uint32_t> flag{0};
    std::atomic<std::uint32_t> sleepers{0};
};

// Records the calling thread's processor in presence, and that it runs (cheap: no system call).
void PublishCpu(ThreadPresence& presence);

// When the calling thread runs on the processor where other last ran, moves it to another processor
// it may run on (its allowed set stays as it was) and records the new one in self.
void StepAside(const ThreadPresence& other, ThreadPresence& self);

} // namespace Kit
