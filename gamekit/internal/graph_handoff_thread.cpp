// The graph module's handoff in the first build: the game thread fills one command record at a time
// and the drawing thread carries it out, taking the picture's lock for each; the changes go to the
// window in batches, under the window lock.
//
// Sections:
//   State
//   Changes for the window
//   Drawing thread
//   Game thread
//   Server thread
#include "gamekit/internal/graph_handoff.h"

#include "gamekit/internal/event.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/startorder.h"
#include "gamekit/platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

static_assert(!Graph::DIRECT_DRAW, "graph_handoff_thread.cpp is the first build's handoff");

namespace Graph::Handoff {
namespace {

using Commands::canvas;
using Commands::GraphCommand;
using Platform::Picture;
using Platform::Rect;

// ---------------------------------------------------------------------------------------------------
// Section: State

constexpr std::size_t MAX_DIRTY_RECTS = 16;

struct State {
    // Game thread only.
    bool drawerRunning = false; // Commands go to the drawing thread.
    GraphCommand scratch;       // Commands dropped while there is no drawing thread.

    // The one-slot handoff. The record and the commands' staged palette are written by the game
    // thread between its wait for commandDone and its signal of commandPosted, and read by the
    // drawing thread in between the other way round; the events order every access. Both events and
    // the record's first fields share one cache line, so a command crosses between processors once.
    alignas(64) Kit::ManualResetEvent commandPosted;
    Kit::ManualResetEvent commandDone;
    GraphCommand record;
    alignas(64) Kit::ThreadPresence gamePresence;             // Written by the game thread.
    alignas(64) Kit::ThreadPresence drawerPresence;           // Written by the drawing thread.
    alignas(64) std::atomic<std::uint64_t> commandsPosted{0}; // Written by the game thread.
    alignas(64) std::atomic<std::uint64_t> commandsDrawn{0};  // Written by the drawing thread only.
    std::vector<Rect> drawnUnshown; // Drawing thread: changes not yet handed to the window.
    std::atomic<bool> stopDrawer{false};
    std::atomic<bool> drawerAlive{false}; // Raised by the server thread, lowered by the drawing thread.
    std::thread drawer;                   // Started by the server thread, joined by the game thread.

    std::mutex windowLock;
    std::vector<Rect> dirty;               // Guarded by windowLock: parts of the picture not yet shown.
    std::atomic<bool> dirtyPending{false}; // Something waits to be shown.
    std::atomic<bool> windowLive{false};   // Written by the server thread: a window shows the changes.
};

State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

// ---------------------------------------------------------------------------------------------------
// Section: Changes for the window

// Hands changed parts of the picture to the window (under the window lock), waking the server when
// the window had nothing to show before.
void MarkDirty(std::span<const Rect> changed)
{
    if (changed.empty() || !g.windowLive.load(std::memory_order_acquire))
        return;
    bool wasClean = false;
    {
        std::lock_guard hold(g.windowLock);
        wasClean = g.dirty.empty();
        for (const Rect& r : changed) {
            if (g.dirty.size() < MAX_DIRTY_RECTS) {
                g.dirty.push_back(r);
            } else {
                Rect all = r;
                for (const Rect& d : g.dirty)
                    all = Platform::Union(all, d);
                g.dirty.assign(1, all);
            }
        }
        g.dirtyPending.store(true, std::memory_order_release);
    }
    if (wasClean)
        Platform::WakeEventWait();
}

void MarkDirty(const Rect& r)
{
    if (!r.Empty())
        MarkDirty(std::span<const Rect>(&r, 1));
}

// The drawing thread collects changes and hands them to the window in batches: when it is about to
// sleep, or when a batch is full. A stream of commands then takes the window lock once per batch.
void FlushDrawn()
{
    MarkDirty(g.drawnUnshown);
    g.drawnUnshown.clear();
}

// ---------------------------------------------------------------------------------------------------
// Section: Drawing thread

// Codes 0 to 4 change only settings or read the picture, so they need no lock.
void RunCommand(GraphCommand& c)
{
    if (c.code <= Commands::GCMD_PALETTE) {
        Commands::Execute(c);
    } else {
        Rect changed;
        {
            std::lock_guard hold(canvas.pictureLock);
            changed = Commands::Execute(c);
        }
        if (!changed.Empty()) {
            g.drawnUnshown.push_back(changed);
            if (g.drawnUnshown.size() >= MAX_DIRTY_RECTS)
                FlushDrawn();
        }
    }
    g.commandsDrawn.store(g.commandsDrawn.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void DrawerMain()
{
    pthread_setname_np(pthread_self(), "kit-drawing"); // For top, gdb and the benchmarks.
    // Above normal priority so that queued drawing keeps up with the game; only allowed where the
    // player may raise priorities, and harmless to miss.
    const int tid = static_cast<int>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno == 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice - 1);
    Kit::PublishCpu(g.drawerPresence);
    g.drawnUnshown.reserve(MAX_DIRTY_RECTS);
    for (;;) {
        g.commandDone.Set(&g.gamePresence);
        g.commandPosted.Wait(&g.gamePresence, &g.drawerPresence, FlushDrawn);
        g.commandPosted.Reset();
        if (g.stopDrawer.load(std::memory_order_acquire))
            break;
        // Also when the game thread was moved here while the drawing thread ran.
        Kit::StepAside(g.gamePresence, g.drawerPresence);
        RunCommand(g.record);
    }
    g.drawerAlive.store(false, std::memory_order_release);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Section: Game thread

GraphCommand& BeginCommand(std::uint8_t code)
{
    GraphCommand* c = &g.scratch;
    if (g.drawerRunning) {
        g.commandDone.Wait(&g.drawerPresence, &g.gamePresence);
        g.commandDone.Reset();
        c = &g.record;
    }
    c->code = code;
    return *c;
}

void EndCommand()
{
    if (!g.drawerRunning)
        return;
    g.commandsPosted.store(g.commandsPosted.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // The drawing thread spins for the next command only while it knows the game runs on
    // another processor; a game that never has to wait would otherwise never say where it runs.
    Kit::PublishCpu(g.gamePresence);
    g.commandPosted.Set(&g.drawerPresence);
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
    if (g.drawerRunning)
        g.commandDone.Wait(&g.drawerPresence, &g.gamePresence);
}

bool TakeResult(std::uint32_t& result)
{
    if (!g.drawerRunning)
        return false;
    WaitCommandDone();
    result = g.record.result;
    return true;
}

void BeforeWindowOpens(std::int32_t, std::int32_t)
{
    // The drawing thread makes the picture, once the window has started it.
}

void AfterWindowOpened(std::int32_t width, std::int32_t depth)
{
    g.drawerRunning = g.drawerAlive.load(std::memory_order_acquire);
    GraphCommand& c = BeginCommand(Commands::GCMD_OPENDC);
    c.p[0] = width;
    c.p[1] = depth;
    EndCommand();
}

void StopDrawer()
{
    if (!g.drawer.joinable())
        return;
    g.commandDone.Wait(&g.drawerPresence, &g.gamePresence);
    g.commandDone.Reset();
    g.stopDrawer.store(true, std::memory_order_release);
    g.commandPosted.Set(&g.drawerPresence);
    g.drawer.join();
    g.drawerRunning = false;
}

void AwaitPosted()
{
    const std::uint64_t target = g.commandsPosted.load(std::memory_order_relaxed);
    for (int i = 0; i < 2000 && g.drawerAlive.load(std::memory_order_acquire) &&
                    g.commandsDrawn.load(std::memory_order_acquire) < target;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// ---------------------------------------------------------------------------------------------------
// Section: Server thread

bool StartDrawer(std::string& error)
{
    if (g.drawerAlive.load(std::memory_order_acquire))
        return true;
    try {
        g.drawerAlive.store(true, std::memory_order_release);
        g.drawer = std::thread(DrawerMain);
    } catch (const std::system_error& failure) {
        g.drawerAlive.store(false, std::memory_order_release);
        error = failure.what();
        return false;
    }
    return true;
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
    Rect all;
    {
        std::lock_guard hold(canvas.pictureLock);
        all = canvas.picture.Bounds();
    }
    MarkDirty(all);
}

std::vector<Rect> CopyChanges(Picture& shown)
{
    std::vector<Rect> rects;
    {
        std::lock_guard holdWindow(g.windowLock);
        rects.swap(g.dirty);
        g.dirtyPending.store(false, std::memory_order_relaxed);
    }
    std::lock_guard holdPicture(canvas.pictureLock);
    Commands::CopyOut(rects, shown);
    return rects;
}

void ForgetChanges()
{
    std::lock_guard holdWindow(g.windowLock);
    g.dirty.clear();
    g.dirtyPending.store(false, std::memory_order_relaxed);
}

} // namespace Graph::Handoff

std::uint64_t Kit::GraphTesting::CommandsDrawn()
{
    Graph::Handoff::WaitCommandDone();
    return Graph::Handoff::g.commandsDrawn.load(std::memory_order_acquire);
}
