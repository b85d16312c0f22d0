// The window part of the web platform: the page's canvas is the window, at the picture's exact size
// (the page zooms it by whole numbers to fit). The graph server thread is a wasm thread and the
// canvas lives on the page's thread, so every look at the canvas is a call run there; the server
// thread waits for each, which keeps the picture steady while the page copies it.
//
// Keys typed into the canvas do not come through here: the page encodes them as a terminal would and
// hands them to the terminal's input, so that one decoder reads every key.
#include "gamekit/platform/eventqueue.h"
#include "gamekit/platform/platform.h"
#include "gamekit/platform/startorder.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <vector>

namespace Platform {
namespace {

// The page copies rectangles given as (left, top, width, height) quadruples.
constexpr std::size_t RECT_WORDS = 4;

struct State {
    WindowEventQueue events;

    bool videoStarted = false;     // Server thread only.
    bool windowOpen = false;       // Server thread only.
    std::vector<std::int32_t> rectWords; // Server thread only; reused by Present.
};
// Built before the modules start with the program, and never destroyed: the page's thread may push
// an event until it hears of the end, after the program's endings have run (see web_terminal.cpp).
union KeptState {
    State state;
    KeptState() : state() {}
    ~KeptState() {}
};
KeptState kept GAMEKIT_STATE_ORDER;
State& g = kept.state;

} // namespace

bool VideoStart(std::string& error)
{
    const int hasCanvas = MAIN_THREAD_EM_ASM_INT({
        const page = Module["page"];
        return page && page["hasCanvas"]() ? 1 : 0;
    });
    if (hasCanvas == 0) {
        error = "the page has no canvas to show the picture on";
        return false;
    }
    g.videoStarted = true;
    return true;
}

void VideoStop()
{
    CloseWindow();
    g.videoStarted = false;
}

bool OpenWindow(std::int32_t, std::int32_t, std::int32_t width, std::int32_t height, std::int32_t, bool,
                std::string& error)
{
    // Browsers refuse canvases much beyond this on a side.
    constexpr std::int32_t MAX_CANVAS_SIDE = 16384;
    if (!g.videoStarted) {
        error = "video is not started";
        return false;
    }
    if (width <= 0 || height <= 0 || width > MAX_CANVAS_SIDE || height > MAX_CANVAS_SIDE) {
        error = "cannot show a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels on the page";
        return false;
    }
    // Position and zoom are the page's: it places the canvas and fits it to the browser's window.
    MAIN_THREAD_EM_ASM({ Module["page"]["openWindow"]($0, $1); }, width, height);
    g.windowOpen = true;
    return true;
}

void CloseWindow()
{
    if (!g.windowOpen)
        return;
    g.windowOpen = false;
    MAIN_THREAD_EM_ASM({ Module["page"]["closeWindow"](); });
}

bool WindowRoom(std::int32_t, std::int32_t, std::int32_t&, std::int32_t&)
{
    return false; // The page zooms the canvas to the browser's window itself.
}

bool WaitEvent(WindowEvent& event, std::int32_t timeoutMs)
{
    return g.events.Wait(event, timeoutMs);
}

void WakeEventWait()
{
    g.events.Wake();
}

void Present(const Picture& picture, std::span<const Rect> rects)
{
    if (!g.windowOpen || rects.empty() || picture.pixels.empty())
        return;
    g.rectWords.clear();
    const Rect bounds = picture.Bounds();
    for (const Rect& rect : rects) {
        const Rect r = Intersect(rect, bounds);
        if (!r.Empty())
            g.rectWords.insert(g.rectWords.end(), {r.left, r.top, r.Width(), r.Height()});
    }
    if (g.rectWords.empty())
        return;
    // Addresses go over as indices of 32-bit words of the memory.
    MAIN_THREAD_EM_ASM({ Module["page"]["present"](HEAPU32, $0 >> 2, $1, $2 >> 2, $3); }, picture.pixels.data(),
                       picture.stride, g.rectWords.data(), g.rectWords.size() / RECT_WORDS);
}

bool CanShowMessageBox()
{
    return true;
}

void ShowMessageBox(const char* caption, const char* text)
{
    MAIN_THREAD_EM_ASM(
        {
            const page = Module["page"];
            if (page)
                page["showMessage"](UTF8ToString($0), UTF8ToString($1));
        },
        caption != nullptr ? caption : "", text != nullptr ? text : "");
}

} // namespace Platform

// The canvas lost what it showed (a 2D context restored after the browser dropped it). Page's thread.
extern "C" EMSCRIPTEN_KEEPALIVE void gamekit_web_expose()
{
    Platform::WindowEvent event;
    event.kind = Platform::WindowEvent::Kind::Expose;
    Platform::g.events.Push(event);
}
