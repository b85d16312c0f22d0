#pragma once
// A lock biased towards one thread, its owner, which takes it for every drawing command, while other
// threads take it now and then (the second build: the game's thread draws into the picture, the
// window's thread copies out of it once a frame). The owner's Enter and Leave are two plain stores
// and a load, with no read-modify-write and no barrier: the others pay instead, their lock asking the
// kernel for a memory barrier on every processor this process runs on (where the kernel cannot, as
// in a page, the owner's first store is a barrier). Between two commands the owner holds nothing, so
// another thread waits at most for the command in progress, however long the owner goes on without
// drawing or waiting.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Kit {

class BiasedLock {
public:
    // Learns whether the kernel gives the barrier; without it the owner's Enter is a full barrier.
    // Made before any thread uses the lock (at program start).
    BiasedLock();
    BiasedLock(const BiasedLock&) = delete;
    BiasedLock& operator=(const BiasedLock&) = delete;

    // The owner: begins and ends one command. Enter waits while another thread holds the lock.
    void Enter()
    {
        if (barrierFromKernel) {
            inside.store(1, std::memory_order_relaxed);
            // The others' barrier orders this store before the load below, on whatever processor.
            std::atomic_signal_fence(std::memory_order_seq_cst);
        } else {
            inside.store(1, std::memory_order_seq_cst);
        }
        if (wanted.load(std::memory_order_seq_cst) != 0) [[unlikely]]
            WaitForOthers();
    }
    void Leave() { inside.store(0, std::memory_order_release); }

    // Any thread that is not inside a command of its own (the owner too, between commands). The
    // others take turns among themselves.
    void lock();
    void unlock();

    // Whether another thread waits for the owner's command to end (tests).
    bool Wanted() const { return wanted.load(std::memory_order_acquire) != 0; }

private:
    void WaitForOthers();

    bool barrierFromKernel = false;                   // Fixed at construction.
    alignas(64) std::atomic<std::uint32_t> inside{0}; // Written by the owner only.
    alignas(64) std::atomic<std::uint32_t> wanted{0}; // Written under othersLock only.
    std::mutex othersLock;                            // Held by the other thread that has the lock.
    std::mutex handBack; // With returned: the owner sleeps while another thread has the lock.
    std::condition_variable returned;
};

} // namespace Kit
