// The graph module's window: the graph server thread, which opens the window with its zoom, takes
// its events and the events a replay brings, and shows the picture's changes at the frame rate.
//
// Sections:
//   State
//   Graph server thread
//   Game thread
#include "gamekit/internal/graph_window.h"

#include "gamekit/graph.h"
#include "gamekit/internal/charset.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/ending.h"
#include "gamekit/internal/framepacer.h"
#include "gamekit/internal/graph_commands.h"
#include "gamekit/internal/graph_handoff.h"
#include "gamekit/internal/graph_start.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/recording.h"
#include "gamekit/internal/session.h"
#include "gamekit/internal/snapshot.h"
#include "gamekit/internal/startorder.h"
#include "gamekit/internal/visible.h"
#include "gamekit/internal/windowzoom.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

namespace Graph::Window {
namespace {

using Commands::canvas;
using Platform::Picture;
using Platform::Rect;

// ---------------------------------------------------------------------------------------------------
// Section: State

// How long Init waits for the window before giving up.
constexpr auto OPEN_TIME_LIMIT = std::chrono::seconds(10);
// The server copies changes to the window once a frame while drawing goes on (see FramePacer).
constexpr auto FRAME_INTERVAL = std::chrono::milliseconds(16);
constexpr std::int32_t IDLE_WAIT_MS = 100;

enum class Request : std::uint8_t { None, Open, Close, Shutdown };

struct State {
    // Game thread only.
    bool serverStarted = false;
    std::chrono::milliseconds openTimeLimit = OPEN_TIME_LIMIT;
    std::int32_t scaleSetting = 0; // GAMEKIT_SCALE, 0 when not set; read by the server thread too.

    Picture shown;         // Server thread: what was last copied out for the window.
    bool zoomTold = false; // Server thread: the lowered zoom was told (once, not at every open).

    // Control of the graph server thread, guarded by controlLock.
    // A request waits here until the server takes it, which clears it: a request seen later is a newer
    // one, and a newer request replaces one not yet taken (the last word on the window counts).
    std::mutex controlLock;
    std::condition_variable controlChanged;
    Request request = Request::None;
    std::uint64_t requestSerial = 0;  // Raised by every request.
    std::uint64_t answeredSerial = 0; // The last request the server finished.
    bool openSucceeded = false;
    bool windowOpen = false;
    std::int32_t openX = 0, openY = 0, openWidth = 0, openDepth = 0;
    std::thread server; // Started and joined by the game thread.

    // Second build: set by the game thread, called by the server thread.
    std::atomic<void (*)(const Platform::WindowEvent&)> hook{nullptr};
    // Replay: window events of the recording, for the server thread to act on (REPLAYED_* bits).
    std::atomic<std::uint8_t> replayedWindow{0};
};

constexpr std::uint8_t REPLAYED_EXPOSE = 1;
constexpr std::uint8_t REPLAYED_CLOSE = 2;

State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

// 0 when not set: the zoom is then the screen's choice.
std::int32_t ScaleFromEnvironment()
{
    const char* text = std::getenv("GAMEKIT_SCALE");
    if (text == nullptr || *text == '\0')
        return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > 8) {
        std::fprintf(stderr, "Graph: GAMEKIT_SCALE must be a whole number from 1 to 8, not \"%s\"; using 1\n",
                     Kit::Visible::Escaped(text, Kit::Charset::LocaleIsUtf8(std::getenv("LC_ALL"),
                                                                            std::getenv("LC_CTYPE"),
                                                                            std::getenv("LANG")))
                         .c_str());
        return 1;
    }
    return static_cast<std::int32_t>(value);
}

// ---------------------------------------------------------------------------------------------------
// Section: Graph server thread

// The changed parts are copied out of the picture in one plain copy under the picture lock, so a
// repaint still never shows half a command, and shown from that copy after the lock is released:
// converting them for the window takes several times longer, and the drawing thread waits for
// nothing but the copy.
void PresentDirty()
{
    const std::vector<Rect> rects = Handoff::CopyChanges(g.shown);
    if (!rects.empty())
        Platform::Present(g.shown, rects);
}

void WriteKeySnapshot()
{
    Picture copy;
    {
        std::lock_guard hold(canvas.pictureLock);
        copy = canvas.picture;
    }
    Kit::Snapshot::WriteToWorkingDirectory(copy);
}

// Returns true when the window must close (the player closed it, first build; or it is gone). A
// recording takes the window's events as it takes keys; a replay takes the recording's (see
// ReplayedWindowEvent) and leaves the watcher's close alone, as it leaves the watcher's keys.
bool HandleEvent(const Platform::WindowEvent& e)
{
    if constexpr (DIRECT_DRAW) {
        if (auto hook = g.hook.load(std::memory_order_acquire))
            hook(e);
    }
    const Kit::Session::Mode mode = Kit::Session::CurrentMode();
    switch (e.kind) {
    case Platform::WindowEvent::Kind::Expose:
        Kit::Session::RecordWindowEvent(Kit::Recording::WindowEvent::Expose);
        Handoff::MarkAllChanged();
        return false;
    case Platform::WindowEvent::Kind::CloseAsked:
        Kit::Session::RecordWindowEvent(Kit::Recording::WindowEvent::Close);
        return !DIRECT_DRAW && mode != Kit::Session::Mode::Replay; // The second build refuses to close.
    case Platform::WindowEvent::Kind::Key:
        Kit::Console::Push(e.key);
        return false;
    case Platform::WindowEvent::Kind::SnapshotKey:
        WriteKeySnapshot();
        return false;
    case Platform::WindowEvent::Kind::FocusGained:
        Kit::Session::RecordWindowEvent(Kit::Recording::WindowEvent::FocusGained);
        return false;
    case Platform::WindowEvent::Kind::FocusLost:
        Kit::Session::RecordWindowEvent(Kit::Recording::WindowEvent::FocusLost);
        return false;
    case Platform::WindowEvent::Kind::WindowLost:
        // Destroyed by another program: the player's close as far as the game and a recording go, but
        // gone in either build and in a replay too.
        Kit::Session::RecordWindowEvent(Kit::Recording::WindowEvent::Close);
        return true;
    case Platform::WindowEvent::Kind::DisplayLost:
        // The game thread ends the program, so that the kit's endings run where they may.
        Kit::AskToEnd("Graph: the connection to the display was lost", 1);
        return true;
    }
    return false;
}

// Replay, game thread, under the console's lock: only flags for the server thread, and a wake.
void ReplayedWindowEvent(Kit::Recording::WindowEvent event)
{
    if (event == Kit::Recording::WindowEvent::Expose)
        g.replayedWindow.fetch_or(REPLAYED_EXPOSE, std::memory_order_acq_rel);
    else if (event == Kit::Recording::WindowEvent::Close)
        g.replayedWindow.fetch_or(REPLAYED_CLOSE, std::memory_order_acq_rel);
    else
        return; // The focus changes nothing the game or its picture shows.
    Platform::WakeEventWait();
}

// Server thread: what the recording's window events ask of the open window. True: close it.
bool TakeReplayedWindowEvents()
{
    const std::uint8_t replayed = g.replayedWindow.exchange(0, std::memory_order_acq_rel);
    if ((replayed & REPLAYED_EXPOSE) != 0)
        Handoff::MarkAllChanged();
    return (replayed & REPLAYED_CLOSE) != 0 && !DIRECT_DRAW;
}

// Reports the request of that serial done, under controlLock. A request that came in meanwhile stays
// waiting.
void Answer(std::uint64_t serial, bool succeeded)
{
    g.openSucceeded = succeeded;
    g.answeredSerial = std::max(g.answeredSerial, serial);
    g.controlChanged.notify_all();
}

struct ZoomAsked {
    Kit::WindowZoom::Choice choice;
    Kit::WindowZoom::Room room;
};

// Server thread: the zoom for a window of width x depth at (x, y), from the room the screen has.
ZoomAsked ZoomFor(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t depth)
{
    ZoomAsked asked;
    std::optional<Kit::WindowZoom::Room> room;
    if (Platform::WindowRoom(x, y, asked.room.width, asked.room.height))
        room = asked.room;
    asked.choice = Kit::WindowZoom::Choose(width, depth, room, g.scaleSetting);
    return asked;
}

bool OpenTheWindow(bool& videoStarted)
{
    std::int32_t x, y, width, depth;
    {
        std::lock_guard hold(g.controlLock);
        x = g.openX;
        y = g.openY;
        width = g.openWidth;
        depth = g.openDepth;
    }
    std::string error;
    if (!videoStarted) {
        if (!Platform::VideoStart(error)) {
            ReportFailure("Win class was not registered", "", error);
            return false;
        }
        videoStarted = true;
    }
    // The first build's window stays above the console beside it; the second build's does not.
    const auto open = [&](std::int32_t zoom) {
        return Platform::OpenWindow(x, y, width, depth, zoom, !DIRECT_DRAW, error);
    };
    ZoomAsked zoom = ZoomFor(x, y, width, depth);
    bool opened = open(zoom.choice.zoom);
    if (opened) {
        // The frame of the window on the screen may leave another room than the one guessed before.
        if (const ZoomAsked framed = ZoomFor(x, y, width, depth); framed.choice.zoom != zoom.choice.zoom) {
            zoom = framed;
            opened = open(zoom.choice.zoom);
        }
    }
    if (!opened) {
        ReportFailure("Couldn't create main window", "", error);
        return false;
    }
    if (zoom.choice.lowered && !std::exchange(g.zoomTold, true)) {
        const long long asked = g.scaleSetting;
        std::fprintf(
            stderr,
            "Graph: GAMEKIT_SCALE %lld makes a window of %lld x %lld, more than the screen has room for "
            "(%d x %d); using %d\n",
            asked, width * asked, depth * asked, static_cast<int>(zoom.room.width),
            static_cast<int>(zoom.room.height), static_cast<int>(zoom.choice.zoom));
        std::fflush(stderr);
    }
    if (!Handoff::StartDrawer(error)) {
        Platform::CloseWindow();
        ReportFailure("Graph server not run", "Graph", error);
        return false;
    }
    return true;
}

// Runs the window while it is open, until a request comes (left for the caller to take) or the
// player closes the window.
void RunWindow()
{
    using Clock = std::chrono::steady_clock;
    Kit::FramePacer::Pacer pacer(FRAME_INTERVAL, Clock::now());
    Handoff::SetWindowLive(true);
    Handoff::MarkAllChanged();
    for (;;) {
        {
            std::unique_lock hold(g.controlLock);
            if (g.request != Request::None) {
                hold.unlock();
                // The window closes on its last picture, even when that came within a frame's time
                // (a replay draws a whole match in less).
                if (Handoff::ChangesPending())
                    PresentDirty();
                return;
            }
        }
        std::int32_t waitMs = IDLE_WAIT_MS;
        if (Handoff::ChangesPending()) {
            waitMs = static_cast<std::int32_t>(
                std::chrono::ceil<std::chrono::milliseconds>(pacer.Wait(Clock::now())).count());
        }
        Platform::WindowEvent event;
        if (Platform::WaitEvent(event, waitMs) && HandleEvent(event))
            return;
        if (TakeReplayedWindowEvents())
            return;
        if (Handoff::ChangesPending() && pacer.Ready(Clock::now())) {
            PresentDirty();
            pacer.Presented(Clock::now());
        }
    }
}

void ServerMain()
{
    pthread_setname_np(pthread_self(), "kit-window");
    bool videoStarted = false;
    std::unique_lock hold(g.controlLock);
    for (;;) {
        g.controlChanged.wait(hold, [] { return g.request != Request::None; });
        const Request request = std::exchange(g.request, Request::None);
        const std::uint64_t serial = g.requestSerial;
        if (request == Request::Shutdown)
            break;
        if (request == Request::Close) { // Whatever window there was is closed by now.
            Answer(serial, true);
            continue;
        }
        hold.unlock();
        const bool opened = OpenTheWindow(videoStarted);
        hold.lock();
        g.windowOpen = opened;
        Answer(serial, opened);
        if (!opened)
            continue;
        hold.unlock();
        RunWindow();
        Handoff::SetWindowLive(false);
        Platform::CloseWindow();
        Handoff::ForgetChanges();
        hold.lock();
        g.windowOpen = false;
    }
    hold.unlock();
    if (videoStarted)
        Platform::VideoStop();
}

// Asks the server thread for something and waits for its answer, at most openTimeLimit. False on
// time-out or when the server reports failure.
bool AskServer(Request request)
{
    std::unique_lock hold(g.controlLock);
    g.request = request;
    const std::uint64_t serial = ++g.requestSerial;
    hold.unlock();
    g.controlChanged.notify_all();
    Platform::WakeEventWait();
    hold.lock();
    if (g.controlChanged.wait_for(hold, g.openTimeLimit, [&] { return g.answeredSerial >= serial; }))
        return g.openSucceeded;
    if (request == Request::Open) {
        // The server may still be opening the window, and would keep it open with nobody to draw
        // into it: it is to close it as soon as it can.
        g.request = Request::Close;
        ++g.requestSerial;
        hold.unlock();
        g.controlChanged.notify_all();
        Platform::WakeEventWait();
        std::fprintf(stderr, "Couldn't create main window\nGraph: the window did not open within %lld ms\n",
                     static_cast<long long>(g.openTimeLimit.count()));
        std::fflush(stderr);
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Section: Game thread

void ReportFailure(const char* text, const char* caption, const std::string& detail)
{
    std::fprintf(stderr, "%s\n", text);
    if (!detail.empty())
        std::fprintf(stderr, "Graph: %s\n", detail.c_str());
    std::fflush(stderr);
    if (Platform::CanShowMessageBox())
        Platform::ShowMessageBox(caption, text);
}

void ReadScaleSetting()
{
    g.scaleSetting = ScaleFromEnvironment();
}

bool StartServer()
{
    if (g.serverStarted)
        return true;
    if (Kit::Session::CurrentMode() == Kit::Session::Mode::Replay)
        Kit::Session::SetWindowEventSink(ReplayedWindowEvent);
    try {
        g.server = std::thread(ServerMain);
    } catch (const std::system_error&) {
        return false;
    }
    g.serverStarted = true;
    return true;
}

void StopServer()
{
    if (!g.serverStarted)
        return;
    {
        std::lock_guard hold(g.controlLock);
        g.request = Request::Shutdown;
        ++g.requestSerial;
    }
    g.controlChanged.notify_all();
    Platform::WakeEventWait();
    g.server.join();
    g.serverStarted = false;
}

bool Open(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t depth)
{
    {
        std::lock_guard hold(g.controlLock);
        g.openX = x;
        g.openY = y;
        g.openWidth = width;
        g.openDepth = depth;
    }
    return AskServer(Request::Open);
}

void Close()
{
    AskServer(Request::Close);
}

void SetHook(void (*hook)(const Platform::WindowEvent& message))
{
    g.hook.store(hook, std::memory_order_release);
}

} // namespace Graph::Window

namespace Kit::GraphTesting {

using Graph::Window::g;

void SetScaleSetting(std::int32_t setting)
{
    Graph::StartModule(); // Which reads GAMEKIT_SCALE.
    g.scaleSetting = setting;
    g.zoomTold = false;
}

std::chrono::milliseconds SetOpenTimeLimit(std::chrono::milliseconds limit)
{
    return std::exchange(g.openTimeLimit, limit);
}

} // namespace Kit::GraphTesting
