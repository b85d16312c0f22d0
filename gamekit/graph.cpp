// The graph module: the window, the threads behind it, the palette and the drawing commands.
//
// Sections:
//   State
//   Colours and brushes
//   Carrying out a command
//   Handoff and drawing thread
//   Graph server thread
//   Module start and end
//   Operations
#include "gamekit/graph.h"

#include "gamekit/internal/biasedlock.h"
#include "gamekit/internal/charset.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/ending.h"
#include "gamekit/internal/event.h"
#include "gamekit/internal/font.h"
#include "gamekit/internal/graph_commands.h"
#include "gamekit/internal/graph_digest.h"
#include "gamekit/internal/graph_handoff.h"
#include "gamekit/internal/graph_start.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/raster.h"
#include "gamekit/internal/recording.h"
#include "gamekit/internal/snapshot.h"
#include "gamekit/internal/startorder.h"
#include "gamekit/internal/visible.h"
#include "gamekit/internal/windowzoom.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <concepts>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Graph {
namespace {

using Commands::canvas;
using Commands::GraphCommand;
using Kit::Picture;
using Kit::Rect;
using namespace Commands; // The command codes.

// ---------------------------------------------------------------------------------------------------
// Section: State

// Largest picture the kit will make; beyond it Init fails instead of exhausting memory.
constexpr std::int32_t MAX_SIDE = 16384;
constexpr std::int64_t MAX_PIXELS = 64LL * 1024 * 1024;
// How long Init waits for the window before giving up.
constexpr auto OPEN_TIME_LIMIT = std::chrono::seconds(10);
// The server copies changes to the window at most this often.
constexpr auto FRAME_INTERVAL = std::chrono::milliseconds(16);
constexpr std::int32_t IDLE_WAIT_MS = 100;

enum class Request : std::uint8_t { None, Open, Close, Shutdown };

struct State {
    // Game thread only.
    bool started = false;
    bool initialised = false;
    bool serverStarted = false;
    std::uint32_t bkColour = 0;   // For SetBkColor's result and ClearScreen.
    std::uint32_t stdPattern = 8; // For GetStdFillMask.
    bool cursorOn = false;
    bool cursorDrawn = false;
    std::int32_t textX1 = 1, textY1 = 1, textX2 = 1, textY2 = 1;
    std::uint32_t textColumn = 1, textRow = 1;
    std::int32_t scaleSetting = 0; // GAMEKIT_SCALE, 0 when not set; read by the server thread too.
    std::int32_t displayBits = 32; // True-colour displays have no hardware palette: 32 bits.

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
    std::thread server;
    std::chrono::milliseconds openTimeLimit = OPEN_TIME_LIMIT; // Game thread only.

    std::atomic<void (*)(const Platform::WindowEvent&)> hook{nullptr}; // Second build.
    // Replay: window events of the recording, for the server thread to act on (REPLAYED_* bits).
    std::atomic<std::uint8_t> replayedWindow{0};
};

constexpr std::uint8_t REPLAYED_EXPOSE = 1;
constexpr std::uint8_t REPLAYED_CLOSE = 2;

State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

// ---------------------------------------------------------------------------------------------------
// Section: Graph server thread

// Writes a start-up failure where the player sees it: always on standard error, and in a message
// box when there is a display to show one.
void ReportFailure(const char* text, const char* caption, const std::string& detail = {})
{
    std::fprintf(stderr, "%s\n", text);
    if (!detail.empty())
        std::fprintf(stderr, "Graph: %s\n", detail.c_str());
    std::fflush(stderr);
    if (Platform::CanShowMessageBox())
        Platform::ShowMessageBox(caption, text);
}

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
    Snapshot::WriteToWorkingDirectory(copy);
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
    const Session::Mode mode = Session::CurrentMode();
    const auto record = [mode](Recording::WindowEvent event) {
        if (mode == Session::Mode::Record)
            Console::PushWindowEvent(event);
    };
    switch (e.kind) {
    case Platform::WindowEvent::Kind::Expose:
        record(Recording::WindowEvent::Expose);
        Handoff::MarkAllChanged();
        return false;
    case Platform::WindowEvent::Kind::CloseAsked:
        record(Recording::WindowEvent::Close);
        return !DIRECT_DRAW && mode != Session::Mode::Replay; // The second build refuses to close.
    case Platform::WindowEvent::Kind::Key:
        Console::Push(e.key);
        return false;
    case Platform::WindowEvent::Kind::SnapshotKey:
        WriteKeySnapshot();
        return false;
    case Platform::WindowEvent::Kind::FocusGained:
        record(Recording::WindowEvent::FocusGained);
        return false;
    case Platform::WindowEvent::Kind::FocusLost:
        record(Recording::WindowEvent::FocusLost);
        return false;
    case Platform::WindowEvent::Kind::WindowLost:
        // Destroyed by another program: the player's close as far as the game and a recording go, but
        // gone in either build and in a replay too.
        record(Recording::WindowEvent::Close);
        return true;
    case Platform::WindowEvent::Kind::DisplayLost:
        // The game thread ends the program, so that the kit's endings run where they may.
        Kit::AskToEnd("Graph: the connection to the display was lost", 1);
        return true;
    }
    return false;
}

// Replay, game thread, under the console's lock: only flags for the server thread, and a wake.
void ReplayedWindowEvent(Recording::WindowEvent event)
{
    if (event == Recording::WindowEvent::Expose)
        g.replayedWindow.fetch_or(REPLAYED_EXPOSE, std::memory_order_acq_rel);
    else if (event == Recording::WindowEvent::Close)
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
    WindowZoom::Choice choice;
    WindowZoom::Room room;
};

// Server thread: the zoom for a window of width x depth at (x, y), from the room the screen has.
ZoomAsked ZoomFor(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t depth)
{
    ZoomAsked asked;
    std::optional<WindowZoom::Room> room;
    if (Platform::WindowRoom(x, y, asked.room.width, asked.room.height))
        room = asked.room;
    asked.choice = WindowZoom::Choose(width, depth, room, g.scaleSetting);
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
    Clock::time_point lastPresent = Clock::now() - FRAME_INTERVAL;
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
            const auto due = lastPresent + FRAME_INTERVAL - Clock::now();
            waitMs = static_cast<std::int32_t>(
                std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(due).count()));
        }
        Platform::WindowEvent event;
        if (Platform::WaitEvent(event, waitMs) && HandleEvent(event))
            return;
        if (TakeReplayedWindowEvents())
            return;
        if (Handoff::ChangesPending() && Clock::now() - lastPresent >= FRAME_INTERVAL) {
            PresentDirty();
            lastPresent = Clock::now();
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

bool StartServer()
{
    if (g.serverStarted)
        return true;
    if (Session::CurrentMode() == Session::Mode::Replay)
        Console::SetWindowEventSink(ReplayedWindowEvent);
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

// ---------------------------------------------------------------------------------------------------
// Section: Module start and end

// The finished picture for a snapshot: every command posted before the request has been drawn.
bool GrabForSnapshot(Picture& out)
{
    Handoff::AwaitPosted();
    std::lock_guard hold(canvas.pictureLock);
    if (canvas.picture.width == 0 || canvas.picture.height == 0)
        return false;
    out = canvas.picture;
    return true;
}

void Finish()
{
    Handoff::WaitCommandDone();
    Picture last;
    bool haveLast = false;
    {
        std::lock_guard hold(canvas.pictureLock);
        if (canvas.picture.width > 0 && canvas.picture.height > 0) {
            last = canvas.picture;
            haveLast = true;
        }
    }
    Snapshot::StopWatching();
    if (haveLast)
        Snapshot::WriteNumbered(last);
    StopServer();
    Handoff::StopDrawer();
    g.initialised = false;
}

// 0 when not set: the zoom is then the screen's choice.
std::int32_t ScaleFromEnvironment()
{
    const char* text = std::getenv("GAMEKIT_SCALE");
    if (text == nullptr || *text == '\0')
        return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > 8) {
        std::fprintf(
            stderr, "Graph: GAMEKIT_SCALE must be a whole number from 1 to 8, not \"%s\"; using 1\n",
            Visible::Escaped(text, Charset::LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                                                         std::getenv("LANG")))
                .c_str());
        return 1;
    }
    return static_cast<std::int32_t>(value);
}

void EnsureStarted()
{
    if (g.started)
        return;
    g.started = true;
    g.scaleSetting = ScaleFromEnvironment();
    Snapshot::StartWatching(GrabForSnapshot);
    std::atexit(Finish);
}

bool SizeAcceptable(std::int32_t width, std::int32_t depth)
{
    return width > 0 && depth > 0 && width <= MAX_SIDE && depth <= MAX_SIDE &&
           static_cast<std::int64_t>(width) * depth <= MAX_PIXELS;
}

// ---------------------------------------------------------------------------------------------------
// Section: Operations

// The text cursor is the inverted cell at the text position; inverting it again takes it away.
void InvertCursorCell()
{
    const std::int32_t left = static_cast<std::int32_t>(g.textColumn - 1) * Font::CELL_WIDTH;
    const std::int32_t top = static_cast<std::int32_t>(g.textRow - 1) * Font::CELL_HEIGHT;
    Handoff::Post(GCMD_INVERT, left, top, left + Font::CELL_WIDTH, top + Font::CELL_HEIGHT);
}

// Drawing operations hide the text cursor around themselves.
void HideCursor()
{
    if (g.cursorDrawn) {
        InvertCursorCell();
        g.cursorDrawn = false;
    }
}

void ShowCursor()
{
    if (g.cursorOn && !g.cursorDrawn) {
        InvertCursorCell();
        g.cursorDrawn = true;
    }
}

void PostFramed(std::uint8_t code, std::same_as<std::int32_t> auto... params)
{
    HideCursor();
    Handoff::Post(code, params...);
    ShowCursor();
}

std::int32_t AsParam(std::uint32_t value)
{
    return static_cast<std::int32_t>(value);
}

void FilledRectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour,
                     bool forceSolid)
{
    HideCursor();
    Handoff::Post(GCMD_RECTANGLE, x1, y1, x2, y2, AsParam(colour), 1, forceSolid ? 1 : 0);
    ShowCursor();
}

} // namespace

void StartModule()
{
    EnsureStarted();
}

bool Init(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t depth)
{
    EnsureStarted();
    // Opening the window waits, and what fails goes to standard error: the console's text first.
    Platform::FlushOutput();
    if (g.initialised) {
        if constexpr (!DIRECT_DRAW) {
            ReportFailure("Graph window was already created", "Graph");
            return false;
        } else {
            Exit();
        }
    }
    if (!SizeAcceptable(width, depth)) {
        std::fprintf(stderr, "Graph: a drawing area of %d x %d pixels cannot be made\n", width, depth);
        ReportFailure("Couldn't create main window", "");
        return false;
    }
    g.initialised = true;
    Width = width;
    Depth = depth;
    if (!StartServer()) {
        ReportFailure("Graph server not run", "Graph");
        g.initialised = false;
        return false;
    }
    Handoff::BeforeWindowOpens(width, depth);
    {
        std::lock_guard hold(g.controlLock);
        g.openX = x;
        g.openY = y;
        g.openWidth = width;
        g.openDepth = depth;
    }
    if (!AskServer(Request::Open)) {
        g.initialised = false;
        return false;
    }
    Handoff::AfterWindowOpened(width, depth);

    NumPColor = Commands::ColourCountForBits(g.displayBits);
    InitStdPalette();
    SetLineStyle(LNSTYLE_SOLID);
    SetStdFillMask(PATSYM_SOLID);
    SetBkMix(true);
    SetBkColor(0);
    g.cursorOn = false;
    g.cursorDrawn = false;
    ClearScreen(0);

    Rows = (Depth - Font::DESCENT) / Font::CELL_HEIGHT;
    Columns = Width / Font::CELL_WIDTH;
    SetTextWindow(1, 1, Columns, Rows);
    return true;
}

void Exit()
{
    if (!g.initialised)
        return;
    g.initialised = false;
    Handoff::WaitCommandDone();
    AskServer(Request::Close);
}

void InitStdPalette()
{
    RemapAllPalette(StdPalette);
}

std::int32_t RemapAllPalette(std::span<const std::uint32_t> palette)
{
    if (NumPColor < palette.size())
        return -1;
    Handoff::BeginCommand(GCMD_PALETTE);
    Commands::StagePalette(palette);
    Handoff::EndCommand();
    return 0;
}

void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour,
               bool fill)
{
    if (fill)
        FilledRectangle(x1, y1, x2, y2, colour, false);
    else
        PostFramed(GCMD_RECTANGLE, x1, y1, x2, y2, AsParam(colour), 0, 0);
}

void Ellipse(std::int32_t x, std::int32_t y, std::int32_t rx, std::int32_t ry, std::uint32_t colour,
             bool fill)
{
    PostFramed(GCMD_ELLIPSE, x, y, rx, ry, AsParam(colour), fill ? 1 : 0);
}

void Disc(std::int32_t x, std::int32_t y, std::int32_t r, std::uint32_t colour)
{
    Ellipse(x, y, r, r, colour, true);
}

void RawOutText(std::int32_t x, std::int32_t y, std::uint32_t colour, std::string_view text)
{
    text = text.substr(0, std::min(text.find('\0'), Raster::MAX_TEXT_CHARS));
    HideCursor();
    GraphCommand& c = Handoff::BeginCommand(GCMD_TEXT);
    c.p[0] = x;
    c.p[1] = y;
    c.p[2] = AsParam(colour);
    std::copy(text.begin(), text.end(), c.text.begin());
    c.text[text.size()] = '\0';
    c.count = static_cast<std::uint32_t>(text.size());
    Handoff::EndCommand();
    ShowCursor();
}

void ClearScreen(std::uint32_t mode)
{
    if (mode == 0) {
        // The whole drawing area: a filled rectangle stops one pixel short, so reach one beyond.
        FilledRectangle(0, 0, Width + 1, Depth + 1, g.bkColour, true);
    } else if (mode == 2) {
        FilledRectangle((g.textX1 - 1) * Font::CELL_WIDTH, (g.textY1 - 1) * Font::CELL_HEIGHT,
                        g.textX2 * Font::CELL_WIDTH, g.textY2 * Font::CELL_HEIGHT + Font::DESCENT, g.bkColour,
                        true);
    }
}

std::uint32_t SetBkColor(std::uint32_t colour)
{
    const std::uint32_t previous = g.bkColour;
    g.bkColour = colour;
    Handoff::Post(GCMD_BKCOLOR, AsParam(colour));
    return previous;
}

void SetBkMix(bool opaque)
{
    Handoff::Post(GCMD_BKMODE, opaque ? 2 : 1);
}

void SetLineStyle(std::uint32_t style)
{
    Handoff::Post(GCMD_LINESTYLE, AsParam(style));
}

void SetStdFillMask(std::uint32_t pattern)
{
    g.stdPattern = pattern;
    Handoff::Post(GCMD_STDFILL, AsParam(pattern));
}

std::uint32_t GetStdFillMask()
{
    return g.stdPattern;
}

void SetFillMask(const std::array<std::uint8_t, 8>& mask)
{
    // The drawing side is idle once the last command is done, so the fill state can change here.
    Handoff::WaitCommandDone();
    Commands::SetUserMask(mask);
}

void SetTextWindow(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    const std::int32_t columns = std::max(Columns, 1);
    const std::int32_t rows = std::max(Rows, 1);
    x1 = std::clamp(x1, 1, columns);
    x2 = std::clamp(x2, 1, columns);
    y1 = std::clamp(y1, 1, rows);
    y2 = std::clamp(y2, 1, rows);
    HideCursor();
    g.textX1 = std::min(x1, x2);
    g.textX2 = std::max(x1, x2);
    g.textY1 = std::min(y1, y2);
    g.textY2 = std::max(y1, y2);
    g.textColumn = static_cast<std::uint32_t>(g.textX1);
    g.textRow = static_cast<std::uint32_t>(g.textY1);
    ShowCursor();
}

void SetTextPosition(std::uint32_t column, std::uint32_t row)
{
    HideCursor();
    g.textColumn =
        std::clamp(column, static_cast<std::uint32_t>(g.textX1), static_cast<std::uint32_t>(g.textX2));
    g.textRow = std::clamp(row, static_cast<std::uint32_t>(g.textY1), static_cast<std::uint32_t>(g.textY2));
    ShowCursor();
}

bool DisplayCursor(bool on)
{
    const bool previous = g.cursorOn;
    g.cursorOn = on;
    if (on)
        ShowCursor();
    else
        HideCursor();
    return previous;
}

#if !GAMEKIT_DIRECT_DRAW

void Plot(std::int32_t x, std::int32_t y, std::uint32_t colour)
{
    PostFramed(GCMD_PLOT, x, y, AsParam(colour));
}

void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour)
{
    PostFramed(GCMD_LINE, x1, y1, x2, y2, AsParam(colour));
}

void HLine(std::int32_t x1, std::int32_t y, std::int32_t x2, std::uint32_t colour)
{
    Line(x1, y, x2, y, colour);
}

void Polygon(std::uint32_t n, std::span<const std::int32_t> px, std::span<const std::int32_t> py,
             std::uint32_t colour, bool fill)
{
    if (n < 1 || n > MAX_POLYGON_POINTS || n > px.size() || n > py.size())
        return;
    HideCursor();
    GraphCommand& c = Handoff::BeginCommand(GCMD_POLYGON);
    c.p[0] = AsParam(colour);
    c.p[1] = fill ? 1 : 0;
    c.p[2] = static_cast<std::int32_t>(n);
    c.count = n;
    for (std::uint32_t i = 0; i < n; ++i)
        c.points[i] = {px[i], py[i]};
    Handoff::EndCommand();
    ShowCursor();
}

void Circle(std::int32_t x, std::int32_t y, std::int32_t r, std::uint32_t colour)
{
    Ellipse(x, y, r, r, colour, false);
}

void GetImage(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2, std::uint32_t y2, Image& image)
{
    image = 0;
    if (Width <= 0 || Depth <= 0)
        return;
    const std::uint32_t maxX = static_cast<std::uint32_t>(Width - 1);
    const std::uint32_t maxY = static_cast<std::uint32_t>(Depth - 1);
    x1 = std::min(x1, maxX);
    x2 = std::min(x2, maxX);
    y1 = std::min(y1, maxY);
    y2 = std::min(y2, maxY);
    HideCursor();
    Handoff::Post(GCMD_GETIMAGE, AsParam(std::min(x1, x2)), AsParam(std::min(y1, y2)),
                  AsParam(std::max(x1, x2) + 1), AsParam(std::max(y1, y2) + 1));
    Handoff::TakeResult(image);
    ShowCursor();
}

void PutImage(std::int32_t x, std::int32_t y, Image image, std::uint32_t mode)
{
    PostFramed(GCMD_PUTIMAGE, x, y, AsParam(image), AsParam(mode));
}

void DelImage(Image image)
{
    Handoff::Post(GCMD_DELIMAGE, AsParam(image));
}

#else

void SetHook(HookProcedure hook)
{
    g.hook.store(hook, std::memory_order_release);
}

#endif

} // namespace Graph

namespace Graph {

std::uint64_t PictureDigest()
{
    Handoff::WaitCommandDone();
    std::lock_guard hold(canvas.pictureLock);
    return Recording::PictureDigest(canvas.picture.pixels.data(), canvas.picture.width, canvas.picture.height,
                                    canvas.picture.stride);
}

} // namespace Graph

namespace GraphTesting {

using Graph::g;
using Graph::Commands::canvas;

Kit::Picture CopyPicture()
{
    Graph::Handoff::WaitCommandDone();
    std::lock_guard hold(canvas.pictureLock);
    return canvas.picture;
}

void SetDisplayBits(std::int32_t bitsPerPixel)
{
    g.displayBits = bitsPerPixel;
}

void SetScaleSetting(std::int32_t setting)
{
    Graph::EnsureStarted(); // Which reads GAMEKIT_SCALE.
    g.scaleSetting = setting;
    g.zoomTold = false;
}

std::size_t ImageCount()
{
    Graph::Handoff::WaitCommandDone();
    return Graph::Commands::ImageCount();
}

std::chrono::milliseconds SetOpenTimeLimit(std::chrono::milliseconds limit)
{
    return std::exchange(g.openTimeLimit, limit);
}

} // namespace GraphTesting
