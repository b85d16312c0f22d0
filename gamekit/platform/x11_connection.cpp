// See x11_connection.h. Xlib's functions are looked up at run time: SDL brought libX11 in already,
// and a build of SDL without x11 leaves the handlers out instead of failing to link.
#include "gamekit/platform/x11_connection.h"

#include "gamekit/platform/platform.h"
#include "gamekit/platform/startorder.h"

#include <SDL_syswm.h> // Brings Xlib.h for the x11 driver.

#include <dlfcn.h>
#include <pthread.h>
#include <setjmp.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace Platform::X11 {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IoErrorHandler = int (*)(Display*);

struct State {
    // Xlib calls the handlers on the thread that met the trouble, so what they read is atomic.
    std::atomic<Display*> display{nullptr};
    std::atomic<XID> window{0};       // The open window, 0 when none.
    std::atomic<XID> closedWindow{0}; // The last one closed: refusals about it may still come in.
    std::atomic<bool> windowLost{false};
    std::atomic<bool> windowGone{false}; // Lost since it opened, told or not.
    std::atomic<bool> connectionLost{false};
    std::atomic<bool> refusalTold{false};

    // Where a lost connection jumps back to: the guarded call in progress on the server thread.
    sigjmp_buf jump{};
    std::atomic<bool> armed{false};
    std::atomic<pthread_t> armedThread{};
};
State g GAMEKIT_STATE_ORDER;

void MarkLost()
{
    g.windowGone.store(true);
    g.windowLost.store(true);
}

int OnError(Display*, XErrorEvent* error)
{
    const XID id = error->resourceid;
    const XID window = g.window.load();
    if (id != 0 && (id == window || id == g.closedWindow.load())) {
        // Another client destroyed the window (xdotool windowclose, a task manager): it is gone as if
        // the player had closed it, and what SDL still asks of it is refused the same way.
        if (id == window && (error->error_code == BadWindow || error->error_code == BadDrawable))
            MarkLost();
        return 0;
    }
    // Xlib's own handler would end the game; a refused request costs at most what it asked for.
    if (!g.refusalTold.exchange(true)) {
        std::fprintf(stderr,
                     "Graph: the X server refused a request (error %d, request %d.%d); the game goes on\n",
                     static_cast<int>(error->error_code), static_cast<int>(error->request_code),
                     static_cast<int>(error->minor_code));
        std::fflush(stderr);
    }
    return 0;
}

// Must not return: Xlib ends the process when it does.
int OnIoError(Display*)
{
    g.connectionLost.store(true);
    if (g.armed.load() && pthread_equal(pthread_self(), g.armedThread.load()) != 0)
        siglongjmp(g.jump, 1);
    // Met outside a guarded call, where nothing can be returned to: end here, the terminal put back.
    static constexpr char LINE[] = "Graph: the connection to the display was lost\n";
    RestoreTerminal();
    const ssize_t written = write(STDERR_FILENO, LINE, sizeof LINE - 1);
    (void)written;
    _exit(1);
}

template <typename Function> Function Find(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

} // namespace

bool Watch()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0)
        return false;
    const auto setError = Find<ErrorHandler (*)(ErrorHandler)>("XSetErrorHandler");
    const auto setIoError = Find<IoErrorHandler (*)(IoErrorHandler)>("XSetIOErrorHandler");
    if (setError == nullptr || setIoError == nullptr)
        return false;
    // Every start: SDL puts its own error handler in at its start and Xlib's back at its end.
    setError(OnError);
    setIoError(OnIoError);
    // The X events themselves, among them the destruction of our window, which SDL does not report.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

void WindowOpened(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return;
    g.display.store(info.info.x11.display);
    g.window.store(info.info.x11.window);
    g.windowLost.store(false);
    g.windowGone.store(false);
}

void BeforeDestroy()
{
    Display* display = g.display.load();
    const XID window = g.window.load();
    if (!g.windowGone.load() || display == nullptr || window == 0)
        return;
    // SDL hides a window it destroys and waits for the X server's word that it is unmapped, which
    // never comes for a window that is gone: that word is put in front of the queue here.
    const auto putBack = Find<int (*)(Display*, XEvent*)>("XPutBackEvent");
    if (putBack == nullptr)
        return;
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.display = display;
    unmapped.xunmap.event = window;
    unmapped.xunmap.window = window;
    putBack(display, &unmapped);
}

void Settle()
{
    Display* display = g.display.load();
    const auto sync = Find<int (*)(Display*, Bool)>("XSync");
    if (display != nullptr && sync != nullptr)
        sync(display, False);
}

void WindowClosed()
{
    // The display is SDL's: it may close it once no window is open.
    g.display.store(nullptr);
    g.closedWindow.store(g.window.exchange(0));
    g.windowLost.store(false);
    g.windowGone.store(false);
}

bool TakeWindowLost(const SDL_Event* event)
{
    const XID window = g.window.load();
    if (window == 0)
        return false;
    if (event != nullptr && event->type == SDL_SYSWMEVENT && event->syswm.msg != nullptr &&
        event->syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = event->syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == window)
            MarkLost();
    }
    return g.windowLost.exchange(false);
}

bool ConnectionLost()
{
    return g.connectionLost.load();
}

int ConnectionFd()
{
    Display* display = g.display.load();
    if (display == nullptr || g.connectionLost.load())
        return -1;
    return ConnectionNumber(display);
}

bool Guarded(void (*call)(void*), void* data)
{
    if (g.connectionLost.load())
        return false;
    if (sigsetjmp(g.jump, 0) != 0) {
        g.armed.store(false);
        return false;
    }
    g.armedThread.store(pthread_self());
    g.armed.store(true);
    call(data);
    g.armed.store(false);
    return true;
}

} // namespace Platform::X11
