// Draws one fixed sequence of commands that both kit builds have and writes the picture's pixels to
// the file named by the argument, so that a test can compare the two builds' pictures.
#include "gamekit/graph.h"

#include "gamekit/internal/graph_testing.h"

#include <cstdio>
#include <set>
#include <string>

namespace {

std::uint32_t seed = 20261224;

std::int32_t Next(std::int32_t limit)
{
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int32_t>((seed >> 8) % static_cast<std::uint32_t>(limit));
}

void DrawSequence()
{
    constexpr int COMMANDS = 4000;
    for (int i = 0; i < COMMANDS; ++i) {
        const std::uint32_t colour = static_cast<std::uint32_t>(Next(20));
        const std::int32_t x = Next(360) - 20, y = Next(260) - 20;
        switch (Next(12)) {
        case 0:
        case 1:
        case 2: // Corners in order and apart: both builds draw these alike.
            Graph::Rectangle(x, y, x + 1 + Next(60), y + 1 + Next(40), colour, Next(2) == 0);
            break;
        case 3:
        case 4:
            Graph::Ellipse(x, y, 1 + Next(40), 1 + Next(30), colour, Next(2) == 0);
            break;
        case 5:
        case 6:
            Graph::Disc(x, y, 1 + Next(25), colour);
            break;
        case 7:
        case 8: {
            std::string text;
            for (int n = Next(30); n > 0; --n)
                text.push_back(static_cast<char>(' ' + Next(95)));
            Graph::RawOutText(x, y, colour, text);
            break;
        }
        case 9:
            Graph::SetBkColor(static_cast<std::uint32_t>(Next(20)));
            break;
        case 10:
            Graph::SetBkMix(Next(3) != 0);
            break;
        default:
            if (Next(40) == 0)
                Graph::ClearScreen(Next(2) == 0 ? 0 : 2);
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: graph_sequence OUTPUT\n");
        return 2;
    }
    if (!Graph::Init(0, 0, 320, 220))
        return 1;
    DrawSequence();
    const Platform::Picture p = Kit::GraphTesting::CopyPicture();
    std::set<std::uint32_t> colours;
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr)
        return 1;
    for (std::int32_t y = 0; y < p.height; ++y) {
        std::fwrite(p.Row(y), sizeof(std::uint32_t), static_cast<std::size_t>(p.width), out);
        colours.insert(p.Row(y), p.Row(y) + p.width);
    }
    if (std::fclose(out) != 0)
        return 1;
    // A sequence that left the picture nearly blank would prove nothing.
    if (colours.size() < 10) {
        std::fprintf(stderr, "graph_sequence: only %zu colours drawn\n", colours.size());
        return 1;
    }
    return 0;
}
