#include "gamekit/internal/biasedlock.h"

#include "gamekit/internal/cpurelax.h"

#include <cstdio>
#include <cstdlib>
#include <sched.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define GAMEKIT_MEMBARRIER 1
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace Kit {
namespace {

// Looks at the owner this often between two yields while its command runs.
constexpr int PAUSES_PER_YIELD = 64;

#ifdef GAMEKIT_MEMBARRIER
long Membarrier(int command)
{
    return syscall(SYS_membarrier, command, 0U, 0);
}
#endif

} // namespace

BiasedLock::BiasedLock()
{
#ifdef GAMEKIT_MEMBARRIER
    // Without the registration (old kernels, some sandboxes) the barrier is not given, and the owner
    // pays for its own. A page's wasm threads have only sequentially consistent atomics anyway.
    barrierFromKernel = Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
#endif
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
#ifdef GAMEKIT_MEMBARRIER
    if (barrierFromKernel && Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0) {
        std::fputs("BiasedLock: the kernel refused the memory barrier it had agreed to\n", stderr);
        std::abort();
    }
#endif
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
