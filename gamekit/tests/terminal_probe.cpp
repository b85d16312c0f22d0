// A tiny kit program for the terminal tests. Without an argument it starts the console (raw mode,
// the key reader) and a window, prints "ready", then ends in the way the next key names. With one,
// it plays the part the argument names (see main).
#include "gamekit/fio.h"
#include "gamekit/graph.h"
#include "gamekit/io.h"
#include "gamekit/lib.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Deep enough to overflow any stack; the frame's buffer keeps the compiler from looping instead.
int Recurse(volatile char* previous, std::uint64_t depth)
{
    volatile char frame[1024];
    frame[0] = previous[0];
    if (depth == 0)
        return frame[0];
    return Recurse(frame, depth - 1) + frame[1];
}

void WriteThroughNull()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

// Straight to the terminal, past the kit's output, which is what some tests look at.
void Say(int fd, const std::string& text)
{
    const ssize_t written = write(fd, text.data(), text.size());
    (void)written;
}

int Endings()
{
    // Without a display the window cannot open; the console part does not depend on it.
    Graph::Init(0, 0, 64, 48);
    (void)IO::KeyPressed();
    // As any library might: standard input made non-blocking. The end must undo this too.
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    IO::WrStr("ready");
    IO::WrLn();
    for (;;) {
        switch (IO::RdKey()) {
        case 'r':
            return 0;
        case 'f':
            IO::WrStr("Loading...");
            IO::WrLn();
            FIO::Open("terminal-probe-missing-file");
            break;
        case 't':
            std::raise(SIGTERM);
            break;
        case 'h':
            std::raise(SIGHUP);
            break;
        case 'q':
            std::raise(SIGQUIT);
            break;
        case 'b':
            std::raise(SIGBUS);
            break;
        case 'i':
            std::raise(SIGILL);
            break;
        case 'e':
            std::raise(SIGFPE);
            break;
        case 's':
            WriteThroughNull();
            break;
        case 'o': {
            volatile char start[1] = {0};
            return Recurse(start, ~std::uint64_t{0});
        }
        case 'a':
            std::abort();
        case 'm': {
            // Threads that end the program at the same moment, each by a SIGTERM of its own, while
            // the kit still holds lines to write: more than the terminal takes at once.
            for (int line = 1; line <= 200; ++line) {
                IO::WrStr("queued line " + std::to_string(line));
                IO::WrLn();
            }
            constexpr int THREADS = 8;
            std::atomic<int> waiting{THREADS};
            std::vector<std::thread> threads;
            for (int i = 0; i < THREADS; ++i) {
                threads.emplace_back([&waiting] {
                    waiting.fetch_sub(1);
                    while (waiting.load() > 0) {
                    }
                    std::raise(SIGTERM);
                });
            }
            for (std::thread& thread : threads)
                thread.join();
            return 4; // Not reached: the first handler to return ends the program.
        }
        case 'w': {
            // Text left in the kit's buffer while the program computes: a signal must not lose it.
            IO::WrStr("unfinished line");
            Say(STDERR_FILENO, "computing\n");
            const auto end = Clock::now() + std::chrono::seconds(20);
            while (Clock::now() < end) {
            }
            return 3;
        }
        default:
            break;
        }
    }
}

// The terminal's settings as the program's first line finds them, then three keys typed before the
// program's first console call.
int FirstLine()
{
    termios now{};
    tcgetattr(STDIN_FILENO, &now);
    const bool raw = (now.c_lflag & (ICANON | ECHO)) == 0;
    Say(STDERR_FILENO, std::string("first line: ") + (raw ? "raw" : "cooked") + "\n");
    usleep(500'000);
    std::string keys;
    for (int i = 0; i < 3; ++i)
        keys += static_cast<char>(IO::RdKey());
    IO::WrStr("keys ");
    IO::WrStr(keys);
    IO::WrLn();
    return 0;
}

// Text before a long pause must show before the pause ends.
int BeforeAPause()
{
    IO::WrStr("before the pause");
    Lib::Delay(3000);
    IO::WrStr(", after it");
    IO::WrLn();
    return 0;
}

// A game loop as skyraid's: 40 ms frames, one poll a frame, an arrow read as its two codes. After
// the first Up, counts frames and Up arrows for two seconds, then waits for q and reports.
int Poll()
{
    // A window too, so that the same key can be held in it for comparison.
    Graph::Init(0, 0, 64, 48);
    IO::WrStr("ready");
    IO::WrLn();
    int frames = 0;
    int moves = 0;
    int total = 0;
    bool counting = false;
    Clock::time_point end{};
    for (;;) {
        const Clock::time_point frameStart = Clock::now();
        if (counting && frameStart >= end) {
            counting = false;
            Say(STDERR_FILENO, "in two seconds: " + std::to_string(moves) + " moves in " +
                                   std::to_string(frames) + " frames\n");
        }
        if (counting)
            ++frames;
        if (IO::KeyPressed()) {
            const unsigned char key = IO::RdKey();
            if (key == 'q')
                break;
            if (key == 0 && IO::RdKey() == 72) {
                if (total++ == 0) {
                    counting = true;
                    frames = 1;
                    end = frameStart + std::chrono::seconds(2);
                }
                if (counting)
                    ++moves;
            }
        }
        Lib::Delay(40);
    }
    Say(STDERR_FILENO, "all: " + std::to_string(total) + " moves\n");
    return 0;
}

// A name read as a line; its echo goes to the terminal, the greeting to standard output.
int Line()
{
    IO::WrStr("Naam: ");
    std::array<char, 32> name{};
    IO::RdStr(name);
    IO::WrStr("Hallo ");
    IO::WrStr(name.data());
    IO::WrStr(" \xe9");
    IO::WrLn();
    return 0;
}

// Writes a line each time a key comes, to a standard output that may be closed meanwhile.
int Writer()
{
    Say(STDERR_FILENO, "ready\n");
    for (;;) {
        IO::RdKey();
        IO::WrStr("a line");
        IO::WrLn();
        Lib::Delay(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view part = argc > 1 ? argv[1] : "";
    if (part == "first-line")
        return FirstLine();
    if (part == "pause")
        return BeforeAPause();
    if (part == "poll")
        return Poll();
    if (part == "line")
        return Line();
    if (part == "writer")
        return Writer();
    return Endings();
}
