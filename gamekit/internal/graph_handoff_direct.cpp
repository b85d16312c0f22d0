// The graph module's handoff in the second build: the game's thread carries out each command as it
// is filled, inside the picture's biased lock, and gathers the changes into one rectangle that the
// window's thread takes once a frame.
//
// Sections:
//   State
//   Game thread
//   Server thread
#include "gamekit/internal/graph_handoff.h"

#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/startorder.h"
#include "gamekit/platform/platform.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

static_assert(Graph::DIRECT_DRAW, "graph_handoff_direct.cpp is the second build's handoff");

namespace Graph::Handoff {
namespace {

using Commands::canvas;
using Commands::GraphCommand;
using Platform::Picture;
using Platform::Rect;

// ---------------------------------------------------------------------------------------------------
// Section: State

struct State {
    alignas(64) GraphCommand record;                         // Game thread.
    alignas(64) std::atomic<std::uint64_t> commandsDrawn{0}; // Written by the game thread only.
    // Guarded by the picture lock: the union of the changes the window has not taken yet, one
    // rectangle that costs a command a few comparisons where a list would cost a lock.
    Rect unshown;
    void (*commandHook)() = nullptr;                   // Game thread: runs inside each command (tests).
    alignas(64) std::atomic<bool> dirtyPending{false}; // Something waits to be shown (unshown).
    std::atomic<bool> windowLive{false}; // Written by the server thread: a window shows the changes.
};

State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

// Codes 0 to 4 change only settings or read the picture, so they need no lock. The window learns of
// changes once a frame, at the first change after it took the last.
void RunCommand(GraphCommand& c)
{
    if (c.code <= Commands::GCMD_PALETTE) {
        Commands::Execute(c);
    } else {
        canvas.pictureLock.Enter();
        const Rect changed = Commands::Execute(c);
        bool first = false;
        if (Rect& u = g.unshown; !changed.Empty()) {
            if (!u.Empty()) [[likely]] {
                u = {std::min(u.left, changed.left), std::min(u.top, changed.top),
                     std::max(u.right, changed.right), std::max(u.bottom, changed.bottom)};
            } else {
                u = changed;
                first = g.windowLive.load(std::memory_order_relaxed);
                if (first)
                    g.dirtyPending.store(true, std::memory_order_release);
            }
        }
        if (g.commandHook != nullptr) [[unlikely]]
            g.commandHook();
        canvas.pictureLock.Leave();
        if (first)
            Platform::WakeEventWait();
    }
    g.commandsDrawn.store(g.commandsDrawn.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Section: Game thread

GraphCommand& BeginCommand(std::uint8_t code)
{
    g.record.code = code;
    return g.record;
}

void EndCommand()
{
    RunCommand(g.record);
}

void Post(std::uint8_t code, std::int32_t p0, std::int32_t p1, std::int32_t p2, std::int32_t p3,
          std::int32_t p4, std::int32_t p5, std::int32_t p6)
{
    GraphCommand& c = BeginCommand(code);
    c.p[0] = p0;
    c.p[1] = p1;
    c.p[2] = p2;
    c.p[3] = p3;
    c.p[4] = p4;
    c.p[5] = p5;
    c.p[6] = p6;
    EndCommand();
}

void WaitCommandDone()
{
    // Every command is done by the time its call returns.
}

void BeforeWindowOpens(std::int32_t width, std::int32_t depth)
{
    std::lock_guard hold(canvas.pictureLock);
    Commands::NewPicture(width, depth);
}

void AfterWindowOpened(std::int32_t, std::int32_t)
{
    // The picture was made before the window opened.
}

void StopDrawer()
{
    // There is no drawing thread.
}

void AwaitPosted()
{
    // What was posted is drawn.
}

// ---------------------------------------------------------------------------------------------------
// Section: Server thread

bool StartDrawer(std::string&)
{
    return true; // The game's thread draws.
}

void SetWindowLive(bool live)
{
    g.windowLive.store(live, std::memory_order_release);
}

bool ChangesPending()
{
    return g.dirtyPending.load(std::memory_order_acquire);
}

void MarkAllChanged()
{
    std::lock_guard hold(canvas.pictureLock);
    g.unshown = canvas.picture.Bounds();
    g.dirtyPending.store(!g.unshown.Empty(), std::memory_order_release);
}

std::vector<Rect> CopyChanges(Picture& shown)
{
    std::vector<Rect> rects;
    std::lock_guard holdPicture(canvas.pictureLock);
    rects.assign(1, std::exchange(g.unshown, Rect{}));
    g.dirtyPending.store(false, std::memory_order_relaxed);
    Commands::CopyOut(rects, shown);
    return rects;
}

void ForgetChanges()
{
    std::lock_guard holdPicture(canvas.pictureLock);
    g.unshown = {};
    g.dirtyPending.store(false, std::memory_order_relaxed);
}

} // namespace Graph::Handoff

namespace Kit::GraphTesting {

std::uint64_t CommandsDrawn()
{
    return Graph::Handoff::g.commandsDrawn.load(std::memory_order_acquire);
}

void SetCommandHook(void (*hook)())
{
    Graph::Handoff::g.commandHook = hook;
}

bool WindowWantsPicture()
{
    return Graph::Commands::canvas.pictureLock.Wanted();
}

} // namespace Kit::GraphTesting
