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
#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {
namespace {

// The page copies rectangles given as (left, top, width, height) quadruples.
constexpr std::size_t RECT_WORDS = 4;

struct State {
    WindowEventQueue events;

    bool videoStarted = false;              // Server thread only.
    bool windowOpen = false;                // Server thread only.
    std::vector<std::int32_t> rectWords;    // Server thread only; reused by Present.
    std::vector<std::uint32_t> canvasBytes; // Server thread only; reused by Present.
};
// Built before the modules start with the program, and never destroyed: the page's thread may push
// an event until it hears of the end, after the program's endings have run (see web_terminal.cpp).
Kept<State> kept GAMEKIT_STATE_ORDER;
State& g = kept.state;

// One row of 0x00RRGGBB words as the canvas takes them: bytes R, G, B, 255 (the little-endian word
// 0xFFBBGGRR). Four pixels a vector, so the page has only to copy the bytes.
void ToCanvasBytes(const std::uint32_t* from, std::uint32_t* to, std::int32_t count)
{
    const v128_t opaque = wasm_u32x4_splat(0xFF000000u);
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const v128_t v = wasm_v128_load(from + i);
        wasm_v128_store(to + i, wasm_v128_or(wasm_i8x16_shuffle(v, v, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11,
                                                                14, 13, 12, 15),
                                             opaque));
    }
    for (; i < count; ++i) {
        const std::uint32_t v = from[i];
        to[i] = 0xFF000000u | (v & 0xFFu) << 16 | (v & 0xFF00u) | (v >> 16 & 0xFFu);
    }
}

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
    std::size_t pixels = 0;
    const Rect bounds = picture.Bounds();
    for (const Rect& rect : rects) {
        const Rect r = Intersect(rect, bounds);
        if (!r.Empty()) {
            g.rectWords.insert(g.rectWords.end(), {r.left, r.top, r.Width(), r.Height()});
            pixels += static_cast<std::size_t>(r.Width()) * static_cast<std::size_t>(r.Height());
        }
    }
    if (g.rectWords.empty())
        return;
    // Converted here, where the vector instructions are, one rectangle after the other without gaps:
    // the page copies each with one call. The page cannot take the bytes from the memory itself, which
    // is shared between threads.
    if (g.canvasBytes.size() < pixels)
        g.canvasBytes.resize(pixels);
    std::uint32_t* to = g.canvasBytes.data();
    for (std::size_t i = 0; i < g.rectWords.size(); i += RECT_WORDS) {
        const std::int32_t left = g.rectWords[i], top = g.rectWords[i + 1];
        const std::int32_t width = g.rectWords[i + 2], height = g.rectWords[i + 3];
        for (std::int32_t y = top; y < top + height; ++y, to += width)
            ToCanvasBytes(picture.Row(y) + left, to, width);
    }
    MAIN_THREAD_EM_ASM({ Module["page"]["present"](HEAPU8, HEAP32, $0, $1 >> 2, $2); }, g.canvasBytes.data(),
                       g.rectWords.data(), g.rectWords.size() / RECT_WORDS);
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
