// The terminal part of the web platform: the page's terminal widget is the console. What the player
// types there (or into the canvas, which the page encodes the same way) arrives as the bytes a
// terminal sends, through gamekit_web_type on the page's thread; output goes to the widget through
// the page's thread as well. The widget has no line mode of its own, so raw mode is its only mode.
//
// The page's thread must never wait long, so it only appends to the input under a short lock; every
// wait happens on the kit's own threads (wasm threads, which may block).
#include "gamekit/platform/platform.h"
#include "gamekit/platform/startorder.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace Platform {
namespace {

// Typed bytes beyond this are dropped: a page that types faster than any game reads is broken.
constexpr std::size_t MAX_WAITING_INPUT = 64 * 1024;
// Output is handed to the page in pieces of at most this much, so one write never holds its thread long.
constexpr std::size_t OUTPUT_PIECE = 16 * 1024;
// The page hands typed bytes over in pieces of at most this much.
constexpr std::size_t INPUT_PIECE = 4096;

struct State {
    std::mutex inputLock;
    std::condition_variable inputArrived;
    std::deque<unsigned char> input; // Guarded by inputLock.

    std::string output; // Game thread only: queued, not yet handed to the page.

    std::array<unsigned char, INPUT_PIECE> typed{}; // The page's thread only: where it puts typed bytes.
};
// Built before the modules start with the program, and never destroyed: the game's thread runs the
// program's endings (the static destructors among them) before the page hears of the end, and the
// page's thread hands keys over until then. A destroyed queue took them into freed memory.
Kept<State> kept GAMEKIT_STATE_ORDER;
State& g = kept.state;

// Writes bytes to the widget and returns once the page has them, so that what follows (standard
// error, the end of the program) comes after them.
void WriteToPage(const char* bytes, std::size_t size)
{
    while (size > 0) {
        const std::size_t now = std::min(size, OUTPUT_PIECE);
        MAIN_THREAD_EM_ASM(
            {
                const page = Module["page"];
                if (page)
                    page["write"](HEAPU8.slice($0, $0 + $1));
            },
            bytes, now);
        bytes += now;
        size -= now;
    }
}

} // namespace

bool InputIsTerminal()
{
    return true;
}

void EnterRawMode() {}

void RestoreTerminal() {}

std::ptrdiff_t ReadInput(std::span<unsigned char> buffer, std::int32_t timeoutMs)
{
    if (buffer.empty())
        return 0;
    std::unique_lock hold(g.inputLock);
    const auto ready = [] { return !g.input.empty(); };
    if (timeoutMs < 0)
        g.inputArrived.wait(hold, ready);
    else if (!g.inputArrived.wait_for(hold, std::chrono::milliseconds(timeoutMs), ready))
        return 0;
    const std::size_t count = std::min(buffer.size(), g.input.size());
    std::copy_n(g.input.begin(), count, buffer.begin());
    g.input.erase(g.input.begin(), g.input.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<std::ptrdiff_t>(count);
}

void QueueOutput(std::string_view bytes)
{
    g.output.append(bytes);
    if (g.output.size() >= OUTPUT_PIECE)
        FlushOutput();
}

void FlushOutput()
{
    if (g.output.empty())
        return;
    WriteToPage(g.output.data(), g.output.size());
    g.output.clear();
}

void WriteEcho(std::string_view bytes)
{
    QueueOutput(bytes);
    FlushOutput();
}

} // namespace Platform

// Where the page puts typed bytes for gamekit_web_type, and how many fit. Page's thread.
extern "C" EMSCRIPTEN_KEEPALIVE unsigned char* gamekit_web_input_buffer()
{
    return Platform::g.typed.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE int gamekit_web_input_buffer_size()
{
    return static_cast<int>(Platform::g.typed.size());
}

// The page hands over what was typed. Page's thread; returns at once.
extern "C" EMSCRIPTEN_KEEPALIVE void gamekit_web_type(const unsigned char* bytes, int count)
{
    using Platform::g;
    if (bytes == nullptr || count <= 0)
        return;
    {
        std::lock_guard hold(g.inputLock);
        const std::size_t room =
            Platform::MAX_WAITING_INPUT - std::min(Platform::MAX_WAITING_INPUT, g.input.size());
        g.input.insert(g.input.end(), bytes, bytes + std::min(room, static_cast<std::size_t>(count)));
    }
    g.inputArrived.notify_all();
}
