// What the web build's C library declares and leaves out, for the kit's code shared with Linux.
#include <emscripten/threading.h>

#include <cerrno>
#include <pthread.h>
#include <sched.h>

extern "C" {

// The kit names its threads for debuggers and profilers; the browser's tools show these names.
int pthread_setname_np(pthread_t thread, const char* name)
{
    emscripten_set_thread_name(thread, name);
    return 0;
}

// A page learns nothing of processors: the kit's waits then sleep at once instead of spinning.
int sched_getcpu(void)
{
    errno = ENOSYS;
    return -1;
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
