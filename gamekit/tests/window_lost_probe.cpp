// A small kit program for the window-lost tests, built with either build of the kit: it opens a
// window for each match, says so, and answers what is typed into its terminal: a key in the first
// build, a line in the second (which reads lines, as discdrop does). "busy" (first build) keeps
// drawing while no key waits, so that the window's loss meets a copy to the window in progress;
// "drawing" (first build) only draws once its window is open, never looking at the console.
//   d: draw and say "drew"   n: next match (second build: closes the window, opens a new one)
//   q: end with status 0
#include "gamekit/graph.h"
#include "gamekit/io.h"
#include "gamekit/lib.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Say(const std::string& text)
{
    IO::WrStr(text);
    IO::WrLn();
}

char Command()
{
#if GAMEKIT_DIRECT_DRAW
    std::array<char, 8> line{};
    IO::RdStr(line);
    return line[0];
#else
    return static_cast<char>(IO::RdKey());
#endif
}

bool KeyWaits()
{
#if GAMEKIT_DIRECT_DRAW
    return true;
#else
    return IO::KeyPressed();
#endif
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view part = argc > 1 ? argv[1] : "";
    const bool busy = part == "busy";
    for (int match = 1;; ++match) {
        if (match == 1 || GAMEKIT_DIRECT_DRAW != 0) {
            const bool open = Graph::Init(20, 20, 160, 120);
            Say("match " + std::to_string(match) + (open ? " window open" : " no window"));
        }
        std::int32_t x = 0;
        Lib::Delay(1); // Which writes out the line above.
        while (part == "drawing") {
            Graph::Rectangle(x, 50, x + 2, 52, static_cast<std::uint32_t>(x % 19) + 1, true);
            x = (x + 1) % 160;
        }
        for (;;) {
            while (busy && !KeyWaits()) {
                Graph::Rectangle(x, 10, x + 20, 30, static_cast<std::uint32_t>(x % 19) + 1, true);
                x = (x + 7) % 140;
                Lib::Delay(2);
            }
            const char key = Command();
            if (key == 'd') {
                Graph::Disc(80, 60, 20, 13);
                Graph::RawOutText(4, 100, 15, "drawn");
                Say("drew");
            } else if (key == 'n') {
                break;
            } else if (key == 'q') {
                return 0;
            }
        }
        if constexpr (GAMEKIT_DIRECT_DRAW != 0)
            Graph::Exit();
    }
}
