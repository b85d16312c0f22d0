// What the web build's C library declares and leaves out, for the kit's code shared with Linux.
#include <emscripten.h>
#include <emscripten/threading.h>

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

extern "C" {

// The kit names its threads for debuggers and profilers; the browser's tools show these names.
int pthread_setname_np(pthread_t thread, const char* name)
{
    emscripten_set_thread_name(thread, name);
    return 0;
}

// How many processors the browser says the machine has (at least 1).
EM_JS(int, BrowserProcessors, (), {
    return (typeof navigator === 'object' && navigator.hardwareConcurrency) || 1;
});

// A page learns nothing of which processor a thread runs on. But each wasm thread is a worker of its
// own, which the browser runs beside the others wherever the machine has two processors: then each
// thread counts as its own processor, and the kit's waits spin a moment for a thread that runs before
// they sleep: a drawing call then costs a fraction of what a sleep and a wake through the browser do.
// On one, the spinning thread would hold off the one it waits for, so there is no processor to name
// and the waits sleep at once.
int sched_getcpu(void)
{
    constexpr int MIN_PROCESSORS_TO_SPIN = 2;
    static const bool enough = BrowserProcessors() >= MIN_PROCESSORS_TO_SPIN;
    if (!enough) {
        errno = ENOSYS;
        return -1;
    }
    return static_cast<int>(gettid() & 0x7FFFFFFF);
}

int sched_getaffinity(pid_t, size_t, cpu_set_t*)
{
    errno = ENOSYS;
    return -1;
}

int sched_setaffinity(pid_t, size_t, const cpu_set_t*)
{
    errno = ENOSYS;
    return -1;
}

int __sched_cpucount(size_t size, const cpu_set_t* set)
{
    int count = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(set);
    for (size_t i = 0; i < size; ++i)
        count += __builtin_popcount(bytes[i]);
    return count;
}

} // extern "C"
