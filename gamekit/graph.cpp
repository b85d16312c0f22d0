// The graph module: the operations the games call. The commands they post are carried out in
// internal/graph_commands.cpp, handed over by the build's handoff file (internal/graph_handoff_*.cpp)
// and shown by the window's server thread (internal/graph_window.cpp).
//
// Sections:
//   State
//   Module start and end
//   Operations
#include "gamekit/graph.h"

#include "gamekit/internal/font.h"
#include "gamekit/internal/graph_commands.h"
#include "gamekit/internal/graph_digest.h"
#include "gamekit/internal/graph_handoff.h"
#include "gamekit/internal/graph_start.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/graph_window.h"
#include "gamekit/internal/raster.h"
#include "gamekit/internal/recording.h"
#include "gamekit/internal/snapshot.h"
#include "gamekit/internal/startorder.h"
#include "gamekit/platform/platform.h"

#include <algorithm>
#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Graph {
namespace {

using Commands::canvas;
using Commands::GraphCommand;
using Commands::MAX_POLYGON_POINTS;
using Platform::Picture;
using enum Commands::CommandCode;

// ---------------------------------------------------------------------------------------------------
// Section: State

// Largest picture the kit will make; beyond it Init fails instead of exhausting memory.
constexpr std::int32_t MAX_SIDE = 16384;
constexpr std::int64_t MAX_PIXELS = 64LL * 1024 * 1024;

struct State {
    // Game thread only.
    bool started = false;
    bool initialised = false;
    std::uint32_t bkColour = 0;   // For SetBkColor's result and ClearScreen.
    std::uint32_t stdPattern = 8; // For GetStdFillMask.
    bool cursorOn = false;
    bool cursorDrawn = false;
    std::int32_t textX1 = 1, textY1 = 1, textX2 = 1, textY2 = 1;
    std::uint32_t textColumn = 1, textRow = 1;
    std::int32_t displayBits = 32; // True-colour displays have no hardware palette: 32 bits.
};

State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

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
    Kit::Snapshot::StopWatching();
    if (haveLast)
        Kit::Snapshot::WriteNumbered(last);
    Window::StopServer();
    Handoff::StopDrawer();
    g.initialised = false;
}

void EnsureStarted()
{
    if (g.started)
        return;
    g.started = true;
    Window::ReadScaleSetting();
    Kit::Snapshot::StartWatching(GrabForSnapshot);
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
// Out of line, so that the checks around every drawing call stay two loads in the call.
[[gnu::noinline]] void InvertCursorCell()
{
    const std::int32_t left = static_cast<std::int32_t>(g.textColumn - 1) * Kit::Font::CELL_WIDTH;
    const std::int32_t top = static_cast<std::int32_t>(g.textRow - 1) * Kit::Font::CELL_HEIGHT;
    Handoff::Post(GCMD_INVERT, left, top, left + Kit::Font::CELL_WIDTH, top + Kit::Font::CELL_HEIGHT);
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
            Window::ReportFailure("Graph window was already created", "Graph");
            return false;
        } else {
            Exit();
        }
    }
    if (!SizeAcceptable(width, depth)) {
        std::fprintf(stderr, "Graph: a drawing area of %d x %d pixels cannot be made\n", width, depth);
        Window::ReportFailure("Couldn't create main window", "");
        return false;
    }
    g.initialised = true;
    Width = width;
    Depth = depth;
    if (!Window::StartServer()) {
        Window::ReportFailure("Graph server not run", "Graph");
        g.initialised = false;
        return false;
    }
    Handoff::BeforeWindowOpens(width, depth);
    if (!Window::Open(x, y, width, depth)) {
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

    Rows = (Depth - Kit::Font::DESCENT) / Kit::Font::CELL_HEIGHT;
    Columns = Width / Kit::Font::CELL_WIDTH;
    SetTextWindow(1, 1, Columns, Rows);
    return true;
}

void Exit()
{
    if (!g.initialised)
        return;
    g.initialised = false;
    Handoff::WaitCommandDone();
    Window::Close();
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
    text = text.substr(0, std::min(text.find('\0'), Kit::Raster::MAX_TEXT_CHARS));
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
        FilledRectangle((g.textX1 - 1) * Kit::Font::CELL_WIDTH, (g.textY1 - 1) * Kit::Font::CELL_HEIGHT,
                        g.textX2 * Kit::Font::CELL_WIDTH,
                        g.textY2 * Kit::Font::CELL_HEIGHT + Kit::Font::DESCENT, g.bkColour, true);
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
    Window::SetHook(hook);
}

#endif

} // namespace Graph

namespace Graph {

std::uint64_t PictureDigest()
{
    Handoff::WaitCommandDone();
    std::lock_guard hold(canvas.pictureLock);
    return Kit::Recording::PictureDigest(canvas.picture.pixels.data(), canvas.picture.width,
                                         canvas.picture.height, canvas.picture.stride);
}

} // namespace Graph

namespace Kit::GraphTesting {

using Graph::g;
using Graph::Commands::canvas;

Platform::Picture CopyPicture()
{
    Graph::Handoff::WaitCommandDone();
    std::lock_guard hold(canvas.pictureLock);
    return canvas.picture;
}

void SetDisplayBits(std::int32_t bitsPerPixel)
{
    g.displayBits = bitsPerPixel;
}

std::size_t ImageCount()
{
    Graph::Handoff::WaitCommandDone();
    return Graph::Commands::ImageCount();
}

} // namespace Kit::GraphTesting
