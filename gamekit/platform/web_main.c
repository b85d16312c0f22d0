// How the program starts and ends in a page. main runs on a wasm thread of its own (the game's
// thread), so that its waits block that thread and never the page's. The runtime would end the
// program on the page's thread, running the endings registered with atexit there: the kit's wait
// for its other threads, which the page's thread must not do. Here the thread that ends the program
// runs them, as on Linux, and only then hands the end to the page. The kit ends the program through
// the platform's Exit and ExitNow (web_exit.cpp), which come here; the C library's own exit is left
// as the runtime has it.
#include <emscripten.h>
#include <emscripten/stack.h>
#include <emscripten/threading.h>

#include <pthread.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv);
void __funcs_on_exit(void); // The C library's: runs and forgets what atexit registered.
// The C library's lock of what atexit registered, and its release (which leaves it as it is when free).
extern volatile int* const __atexit_lockptr;
void __unlock(volatile int* lock);

static int mainArgc;
static char** mainArgv;

// The runtime's own ends: the program's, and the request for it from a wasm thread.
EM_JS(void, RuntimeExit, (int status), { exit(status); });
EM_JS(void, AskPageToEnd, (int status), { exitOnMainThread(status); });

// A thread that ends by unwinding (as the runtime's exit does on a wasm thread) stays alive for the
// runtime, and stopping it with the others at the end then took the whole page down in Chromium more
// often than not. So the game's thread always returns from its start function: an Exit there jumps
// back to it. Written before the kit's other threads start, read by the game's thread.
static pthread_t gameThread;
static jmp_buf endOfGame;
static int endStatus;
static int ending; // The endings run: an exit from one of them ends as the runtime does.
static jmp_buf endOfEndings;

_Noreturn void gamekit_web_exit(int status)
{
    if (!ending && gameThread != 0 && pthread_equal(pthread_self(), gameThread)) {
        endStatus = status;
        longjmp(endOfGame, 1);
    }
    // Another thread, or the endings themselves: the runtime's own end.
    RuntimeExit(status);
    __builtin_unreachable();
}

// An ending that decides the status itself (a replay that came out otherwise) skips the endings left,
// as it does on Linux, and the page is told that status.
_Noreturn void gamekit_web_exit_now(int status)
{
    if (ending && gameThread != 0 && pthread_equal(pthread_self(), gameThread)) {
        endStatus = status;
        longjmp(endOfEndings, 1);
    }
    RuntimeExit(status);
    __builtin_unreachable();
}

static void* RunMain(void* unused)
{
    (void)unused;
    emscripten_set_thread_name(pthread_self(), "game");
    gameThread = pthread_self();
    int status = 0;
    if (setjmp(endOfGame) == 0)
        status = main(mainArgc, mainArgv);
    else
        status = endStatus;
    ending = 1;
    if (setjmp(endOfEndings) == 0)
        __funcs_on_exit();
    else
        status = endStatus;
    // It returns with its lock held, for an exit that ends at once. The runtime runs it again on the
    // page's thread, which spun on that lock for ever whenever this thread had not quite ended by then.
    __unlock(__atexit_lockptr);
    AskPageToEnd(status);
    return NULL;
}

// Called by the runtime in place of main, on the page's thread, once everything is loaded.
int emscripten_proxy_main(int argc, char** argv)
{
    // The runtime builds the arguments on this thread's stack, which is gone once this returns.
    mainArgc = argc;
    mainArgv = calloc((size_t)argc + 1, sizeof(char*));
    for (int i = 0; i < argc && mainArgv != NULL; ++i)
        mainArgv[i] = strdup(argv[i]);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // The stack main would have had on the page's thread.
    pthread_attr_setstacksize(&attributes, emscripten_stack_get_base() - emscripten_stack_get_end());
    pthread_t thread;
    const int result = pthread_create(&thread, &attributes, RunMain, NULL);
    pthread_attr_destroy(&attributes);
    return result;
}
