// A tiny kit program for the terminal tests: starts the console (raw mode, the key reader) and a
// window, prints "ready", then ends in the way the next key names.
#include "gamekit/fio.h"
#include "gamekit/graph.h"
#include "gamekit/io.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {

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

} // namespace

int main()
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
        default:
            break;
        }
    }
}
