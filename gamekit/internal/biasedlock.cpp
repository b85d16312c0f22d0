#include "gamekit/internal/biasedlock.h"

#include "gamekit/internal/cpurelax.h"
#include "gamekit/platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <sched.h>

namespace Kit {
namespace {

// Looks at the owner this often between two yields while its command runs.
constexpr int PAUSES_PER_YIELD = 64;

} // namespace

BiasedLock::BiasedLock()
{
    // Where the platform gives no barrier (old kernels, some sandboxes), the owner pays for
    // its own.
    barrierFromKernel = Platform::EnableProcessBarrier();
}

void BiasedLock::WaitForOthers()
{
    do {
        inside.store(0, std::memory_order_release);
        {
            std::unique_lock hold(handBack);
            returned.wait(hold, [this] { return wanted.load(std::memory_order_acquire) == 0; });
        }
        inside.store(1, std::memory_order_seq_cst);
    } while (wanted.load(std::memory_order_seq_cst) != 0);
}

void BiasedLock::lock()
{
    othersLock.lock();
    wanted.store(1, std::memory_order_seq_cst);
    // Either the owner's Enter sees wanted or this sees the owner inside: for the owner's relaxed
    // store, because the kernel runs a full barrier on every processor that runs one of this
    // process's threads before it returns; without that barrier, because both sides' stores and
    // loads are sequentially consistent.
    if (barrierFromKernel && !Platform::ProcessBarrier()) {
        std::fputs("BiasedLock: the kernel refused the memory barrier it had agreed to\n", stderr);
        std::abort();
    }
    // The owner finishes the command it is in, and takes no other before unlock.
    for (int i = 1; inside.load(std::memory_order_seq_cst) != 0; ++i) {
        if (i % PAUSES_PER_YIELD == 0)
            sched_yield();
        else
            CpuRelax();
    }
}

void BiasedLock::unlock()
{
    {
        std::lock_guard hold(handBack);
        wanted.store(0, std::memory_order_release);
    }
    returned.notify_all();
    othersLock.unlock();
}

} // namespace Kit
