// What the web build's C library declares and leaves out, for the kit's code shared with Linux.
#include <emscripten/threading.h>

#include <pthread.h>

extern "C" {

// The kit names its threads for debuggers and profilers; the browser's tools show these names.
int pthread_setname_np(pthread_t thread, const char* name)
{
    emscripten_set_thread_name(thread, name);
    return 0;
}

} // extern "C"
