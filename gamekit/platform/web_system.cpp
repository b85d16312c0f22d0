// The program's part of the platform in a page, for the web platform and the headless programs built
// for a page alike. Every thread of the kit is a wasm thread, a worker of its own that the browser
// places: the waits sleep on the shared memory's own futex, and a page learns nothing of processors
// but how many the machine has.
#include "gamekit/platform/platform.h"
#include "gamekit/platform/programwords.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

namespace Platform {
namespace {

// Waits spin only where the browser runs two threads at once.
constexpr int MIN_PROCESSORS_TO_SPIN = 2;
// wasm has no pause instruction, and reads the clock through a call out to the page's script, which
// costs about as much as a great many pauses.
constexpr std::int32_t PAUSES_PER_CLOCK_READ = 4096;

// How many processors the browser says the machine has (at least 1).
EM_JS(int, BrowserProcessors, (), {
    return (typeof navigator === 'object' && navigator.hardwareConcurrency) || 1;
});

// The page's file system reads nothing through a copied descriptor of a file without a name, so the
// scratch files keep names in a folder of their own (in the page's memory, gone with it), by
// descriptor, and every duplicate opens the name again.
struct Scratch {
    std::mutex lock;
    std::string folder;               // Guarded by lock; made with the first file.
    std::map<int, std::string> names; // Guarded by lock.
    unsigned made = 0;                // Guarded by lock.
};
// Never destroyed: a file may still be closed by the program's endings.
Scratch& TheScratch()
{
    static Scratch* scratch = new Scratch;
    return *scratch;
}

// The folder and its files, so that a page that plays the game again does not gather them.
void RemoveScratchFolder()
{
    Scratch& s = TheScratch();
    std::lock_guard hold(s.lock);
    for (unsigned n = 1; n <= s.made; ++n)
        ::unlink((s.folder + "/" + std::to_string(n)).c_str());
    ::rmdir(s.folder.c_str());
}

} // namespace

// The page gives them (its call programWords), on its thread: ready as the program's constructors run
// there. Asked twice, for the length of all of them and then for them, each ended by 0, as UTF-8.
std::vector<std::string> ProgramWords()
{
    const int size = MAIN_THREAD_EM_ASM_INT({
        const page = Module["page"];
        const words = page && page["programWords"] ? page["programWords"]() : [];
        return lengthBytesUTF8(words.map((word) => word + String.fromCharCode(0)).join("")) + 1;
    });
    std::string all(static_cast<std::size_t>(std::max(size, 1)), '\0');
    MAIN_THREAD_EM_ASM(
        {
            const page = Module["page"];
            const words = page && page["programWords"] ? page["programWords"]() : [];
            stringToUTF8(words.map((word) => word + String.fromCharCode(0)).join(""), $0, $1);
        },
        all.data(), static_cast<int>(all.size()));
    all.pop_back(); // The 0 that ends the whole.
    return SplitWords(all);
}

// Each wasm thread is a worker of its own, which the browser runs beside the others wherever the
// machine has two processors: then the waits spin a moment for a thread that runs before they sleep,
// and a drawing call costs a fraction of what a sleep and a wake through the browser do. On one, the
// spinning thread would hold off the one it waits for, and the waits sleep at once.
bool WaitersMaySpin()
{
    static const bool enough = BrowserProcessors() >= MIN_PROCESSORS_TO_SPIN;
    return enough;
}

// A page learns nothing of which processor a thread runs on; each thread counts as its own.
std::int32_t CurrentProcessor()
{
    return static_cast<std::int32_t>(gettid() & 0x7FFFFFFF);
}

std::int32_t PausesPerClockRead()
{
    return PAUSES_PER_CLOCK_READ;
}

bool StepOffProcessor(std::int32_t)
{
    return false; // The browser places its workers.
}

void WaitForWord(std::atomic<std::uint32_t>& word, std::uint32_t expected)
{
    emscripten_futex_wait(reinterpret_cast<std::uint32_t*>(&word), expected, INFINITY);
}

void WakeWordWaiters(std::atomic<std::uint32_t>& word)
{
    emscripten_futex_wake(reinterpret_cast<std::uint32_t*>(&word), INT_MAX);
}

// The page has no such barrier; its wasm threads have only sequentially consistent atomics anyway.
bool EnableProcessBarrier()
{
    return false;
}

bool ProcessBarrier()
{
    return false;
}

int NewScratchFile(bool)
{
    Scratch& s = TheScratch();
    std::lock_guard hold(s.lock);
    if (s.folder.empty()) {
        std::string pattern = "/tmp/gamekit-replay-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return -1;
        s.folder = pattern;
        std::atexit(RemoveScratchFolder);
    }
    const std::string name = s.folder + "/" + std::to_string(++s.made);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        s.names[fd] = name;
    return fd;
}

int DuplicateScratchFile(int fd)
{
    Scratch& s = TheScratch();
    std::string name;
    {
        std::lock_guard hold(s.lock);
        if (const auto named = s.names.find(fd); named != s.names.end())
            name = named->second;
    }
    if (!name.empty())
        return ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void CloseScratchFile(int fd)
{
    Scratch& s = TheScratch();
    {
        std::lock_guard hold(s.lock);
        s.names.erase(fd);
    }
    ::close(fd);
}

// The page's file system knows one user, and no effective one.
int AccessFailure(const char* path, int mode)
{
    return ::access(path, mode) == 0 ? 0 : errno;
}

} // namespace Platform
