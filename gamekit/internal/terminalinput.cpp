#include "gamekit/internal/terminalinput.h"

#include "gamekit/internal/console.h"
#include "gamekit/internal/keydecode.h"
#include "gamekit/platform/platform.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace TerminalInput {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t ESCAPE_PAUSE_MS = 25;
constexpr std::int32_t MAX_ESCAPE_PAUSE_MS = 5000;
// The reader never waits longer than this at a time, so that Stop is prompt without a wake-up
// channel into the platform's read.
constexpr std::int32_t STOP_CHECK_MS = 50;

struct State {
    std::mutex lock;    // Serialises Start and Stop.
    std::thread reader; // Guarded by lock.
    std::atomic<bool> stopAsked{false};
    std::atomic<bool> running{false}; // Set by Start, cleared by the reader as it ends.
};

State& Get()
{
    static State state;
    return state;
}

void PushKeys(std::vector<Kit::KeyEvent>& keys)
{
    for (Kit::KeyEvent key : keys) {
        key.keyDown = true;
        Console::Push(key);
        key.keyDown = false;
        Console::Push(key);
    }
    keys.clear();
}

std::int32_t MillisecondsUntil(Clock::time_point end)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    return static_cast<std::int32_t>(std::clamp<decltype(left)>(left, 0, STOP_CHECK_MS));
}

void ReadLoop(std::int32_t pauseMs)
{
    State& g = Get();
    KeyDecode::Decoder decoder;
    std::vector<Kit::KeyEvent> keys;
    std::array<unsigned char, 256> buffer{};
    Clock::time_point pauseEnd{};
    while (!g.stopAsked.load()) {
        std::int32_t timeoutMs = STOP_CHECK_MS;
        if (decoder.Pending()) {
            timeoutMs = MillisecondsUntil(pauseEnd);
            if (timeoutMs == 0) {
                decoder.Flush(keys);
                PushKeys(keys);
                continue;
            }
        }
        const std::ptrdiff_t count = Platform::ReadInput(buffer, timeoutMs);
        if (count < 0) {
            decoder.Flush(keys);
            PushKeys(keys);
            Console::MarkEndOfInput();
            break;
        }
        if (count > 0) {
            decoder.Feed(std::span<const unsigned char>(buffer.data(), static_cast<std::size_t>(count)),
                         keys);
            PushKeys(keys);
            if (decoder.Pending())
                pauseEnd = Clock::now() + std::chrono::milliseconds(pauseMs);
        }
    }
    g.running.store(false);
}

} // namespace

std::int32_t EscapePauseMs(const char* value)
{
    if (value == nullptr)
        return ESCAPE_PAUSE_MS;
    const std::string_view text(value);
    std::int32_t pause = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pause);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || pause < 0 ||
        pause > MAX_ESCAPE_PAUSE_MS)
        return ESCAPE_PAUSE_MS;
    return pause;
}

void Start()
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    if (g.running.load())
        return;
    if (g.reader.joinable())
        g.reader.join();
    g.stopAsked.store(false);
    g.running.store(true);
    try {
        g.reader = std::thread(ReadLoop, EscapePauseMs(std::getenv("ESCDELAY")));
    } catch (const std::system_error& error) {
        // Without a reader no key can come; ending the input lets the first read end the program
        // instead of waiting forever.
        g.running.store(false);
        std::fprintf(stderr, "IO: cannot start the keyboard reader: %s\n", error.what());
        Console::MarkEndOfInput();
    }
}

void Stop()
{
    State& g = Get();
    std::lock_guard hold(g.lock);
    g.stopAsked.store(true);
    if (g.reader.joinable())
        g.reader.join();
}

} // namespace TerminalInput
