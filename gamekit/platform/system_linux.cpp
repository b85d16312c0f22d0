// The program's part of the platform on Linux, for the SDL platform and the headless one alike: the
// kernel's own list of the program's words, its futex, its processor numbers and affinity, its
// memory barrier across processors, and files in memory.
#include "gamekit/platform/platform.h"
#include "gamekit/platform/programwords.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {
namespace {

// Reading the clock costs a few tens of nanoseconds here, about as much as this many pauses.
constexpr std::int32_t PAUSES_PER_CLOCK_READ = 64;

long Membarrier(int command)
{
    return syscall(SYS_membarrier, command, 0U, 0);
}

} // namespace

// The kernel lists the process's words, each ended by 0; the first is the program name.
std::vector<std::string> ProgramWords()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return SplitWords(all);
}

// The waits spin only for a thread on another processor, which the kernel names: on one processor
// they never find one.
bool WaitersMaySpin()
{
    return true;
}

// Read without a system call where the kernel maps it in; -1 where it cannot tell.
std::int32_t CurrentProcessor()
{
    return sched_getcpu();
}

std::int32_t PausesPerClockRead()
{
    return PAUSES_PER_CLOCK_READ;
}

bool StepOffProcessor(std::int32_t processor)
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        return false;
    cpu_set_t others = allowed;
    CPU_CLR(processor, &others);
    if (sched_setaffinity(0, sizeof others, &others) == 0)
        sched_setaffinity(0, sizeof allowed, &allowed);
    return true;
}

void WaitForWord(std::atomic<std::uint32_t>& word, std::uint32_t expected)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr,
            nullptr, 0);
}

void WakeWordWaiters(std::atomic<std::uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr,
            0);
}

// Without the registration (old kernels, some sandboxes) the barrier is not given.
bool EnableProcessBarrier()
{
    return Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}

bool ProcessBarrier()
{
    return Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0;
}

// A file with no name on disk: nothing is left behind however the program ends.
int NewScratchFile(bool inMemory)
{
    if (inMemory) {
        const int fd = ::memfd_create("gamekit-replay", MFD_CLOEXEC);
        if (fd >= 0 || errno != ENOSYS)
            return fd;
    }
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                          "/gamekit-replay-XXXXXX"; // Recognisable, should a crash come in between.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(pattern.c_str());
    return fd;
}

int DuplicateScratchFile(int fd)
{
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void CloseScratchFile(int fd)
{
    ::close(fd);
}

int AccessFailure(const char* path, int mode)
{
    return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS) == 0 ? 0 : errno;
}

} // namespace Platform
