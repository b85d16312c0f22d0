#include "gamekit/internal/terminalinput.h"

#include "gamekit/internal/charset.h"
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
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace Kit::TerminalInput {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t ESCAPE_PAUSE_MS = 25;
constexpr std::int32_t MAX_ESCAPE_PAUSE_MS = 5000;
// The reader never waits longer than this at a time, so that Stop is prompt without a wake-up
// channel into the platform's read.
constexpr std::int32_t STOP_CHECK_MS = 50;
// A terminal reports presses only. A key that comes again within this pause is the same key held
// and repeating (30 repeats a second are 33 ms apart, slow ones 100 ms); after it, or before a
// different key, the held key goes up.
constexpr auto KEY_UP_PAUSE = std::chrono::milliseconds(150);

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

// Turns the terminal's presses into what a keyboard gives: key-downs while a key repeats, and one
// key-up when it ends. A polling game then spends one frame a repeat, as with the window's keys.
class HeldKey {
public:
    void Press(Platform::KeyEvent key, Clock::time_point now)
    {
        key.keyDown = true;
        const std::optional<Platform::KeyEvent> previous = held;
        held = key;
        upAt = now + KEY_UP_PAUSE;
        Console::Push(key);
        // The key it replaces goes up behind it, as keys roll over on a keyboard: ahead of it, the
        // invented key-up would cost a polling game a frame before it saw the new key.
        if (previous && !(*previous == key))
            PushUp(*previous);
    }

    void Release()
    {
        if (!held)
            return;
        PushUp(*held);
        held.reset();
    }

    // Releases the key when its pause has passed; else how long it may still repeat.
    std::optional<Clock::duration> Settle(Clock::time_point now)
    {
        if (!held)
            return std::nullopt;
        if (now >= upAt) {
            Release();
            return std::nullopt;
        }
        return upAt - now;
    }

private:
    static void PushUp(Platform::KeyEvent key)
    {
        key.keyDown = false;
        Console::Push(key);
    }

    std::optional<Platform::KeyEvent> held;
    Clock::time_point upAt{};
};

void PushKeys(std::vector<Platform::KeyEvent>& keys, HeldKey& held)
{
    const Clock::time_point now = Clock::now();
    for (const Platform::KeyEvent& key : keys)
        held.Press(key, now);
    keys.clear();
}

std::int32_t MillisecondsIn(Clock::duration span)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(span).count();
    return static_cast<std::int32_t>(std::clamp<decltype(ms)>(ms, 0, STOP_CHECK_MS));
}

void ReadLoop(std::int32_t pauseMs, bool utf8)
{
    State& g = Get();
    KeyDecode::Decoder decoder(utf8);
    HeldKey held;
    std::vector<Platform::KeyEvent> keys;
    std::array<unsigned char, 256> buffer{};
    Clock::time_point pauseEnd{};
    while (!g.stopAsked.load()) {
        std::int32_t timeoutMs = STOP_CHECK_MS;
        if (decoder.Pending()) {
            timeoutMs = MillisecondsIn(pauseEnd - Clock::now());
            if (timeoutMs == 0) {
                decoder.Flush(keys);
                PushKeys(keys, held);
                continue;
            }
        }
        if (const std::optional<Clock::duration> repeatLeft = held.Settle(Clock::now()))
            timeoutMs = std::min(timeoutMs, std::max(MillisecondsIn(*repeatLeft), 1));
        const std::ptrdiff_t count = Platform::ReadInput(buffer, timeoutMs);
        if (count < 0) {
            decoder.Flush(keys);
            PushKeys(keys, held);
            held.Release();
            Console::MarkEndOfInput();
            break;
        }
        if (count > 0) {
            decoder.Feed(std::span<const unsigned char>(buffer.data(), static_cast<std::size_t>(count)),
                         keys);
            PushKeys(keys, held);
            if (decoder.Pending())
                pauseEnd = Clock::now() + std::chrono::milliseconds(pauseMs);
        }
    }
    held.Release();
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
        g.reader = std::thread(ReadLoop, EscapePauseMs(std::getenv("ESCDELAY")), Charset::TerminalIsUtf8());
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

} // namespace Kit::TerminalInput
