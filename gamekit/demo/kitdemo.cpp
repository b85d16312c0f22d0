// The kit demo: a manual check of the window and the console. Built twice: kitdemo (first build)
// reads single keys, kitdemo_direct (second build) reads lines and numbers.
#include "gamekit/graph.h"
#include "gamekit/io.h"

#include <array>
#include <string_view>

namespace {

constexpr std::int32_t WINDOW_WIDTH = 400;
constexpr std::int32_t WINDOW_DEPTH = 300;
constexpr std::string_view kitTitle =
    GAMEKIT_DIRECT_DRAW ? "Game kit demo (direct drawing)" : "Game kit demo";

// One of each drawing primitive the build has, labelled, for the eye to check.
void DrawPrimitives()
{
    Graph::RawOutText(8, 4, 19, kitTitle);
    Graph::Rectangle(10, 30, 70, 80, 13, false);
    Graph::Rectangle(80, 30, 140, 80, 14, true);
    Graph::Ellipse(180, 55, 30, 20, 15, false);
    Graph::Disc(250, 55, 25, 16);
    Graph::SetStdFillMask(Graph::PATSYM_DENSE1);
    Graph::Rectangle(290, 30, 390, 80, 11, true);
    Graph::SetStdFillMask(Graph::PATSYM_SOLID);
    Graph::RawOutText(10, 90, 7, "rectangles  ellipse  disc  hatch");
#if !GAMEKIT_DIRECT_DRAW
    for (std::int32_t i = 0; i < 20; ++i)
        Graph::Line(10 + i * 6, 120, 70 + i * 3, 180, static_cast<std::uint32_t>(i));
    const std::array<std::int32_t, 6> hx = {200, 218, 218, 200, 182, 182};
    const std::array<std::int32_t, 6> hy = {110, 120, 141, 151, 141, 120};
    Graph::Polygon(6, hx, hy, 2, true);
    Graph::Polygon(6, hx, hy, 15, false);
    Graph::Circle(270, 130, 20, 18);
    for (std::int32_t i = 0; i < 40; ++i)
        Graph::Plot(310 + i * 2, 130 + (i % 5), static_cast<std::uint32_t>(i % 19 + 1));
    Graph::Image image = 0;
    Graph::GetImage(180, 110, 220, 152, image);
    Graph::PutImage(330, 150, image, Graph::_GPSET);
    Graph::DelImage(image);
    Graph::RawOutText(10, 190, 7, "lines  polygon  circle  plots  image");
#endif
    Graph::RawOutText(10, WINDOW_DEPTH - 20, 14, "Keys typed here reach the console too.");
}

void ShowLine()
{
    std::array<char, 80> line{};
    IO::WrStr("Type a line: ");
    IO::RdStr(line);
    IO::WrStr("You typed \"");
    IO::WrStr(std::string_view(line.data(), line.size()));
    IO::WrStr("\"");
    IO::WrLn();
}

#if !GAMEKIT_DIRECT_DRAW
// Shows what RdKey gives for each key: "key 97" for a, "key 0 72" for Up.
void ShowKeys()
{
    IO::WrStr("Press keys; q goes on.");
    IO::WrLn();
    for (;;) {
        const auto key = IO::RdKey();
        IO::WrStr("key ");
        IO::WrCard(key, 0);
        if (key == 0) {
            IO::WrChar(' ');
            IO::WrCard(IO::RdKey(), 0);
        }
        IO::WrLn();
        if (key == 'q')
            return;
    }
}
#else
// Reads numbers until a good 0, showing each with OK ("x" gives 0 and not OK).
void ShowNumbers()
{
    IO::WrStr("Type numbers, 0 ends.");
    IO::WrLn();
    for (;;) {
        const std::uint32_t n = IO::RdCard();
        const bool ok = IO::OK; // WrCard sets OK again.
        IO::WrCard(n, 0);
        IO::WrStr(ok ? " OK" : " not OK");
        IO::WrLn();
        if (n == 0 && ok)
            return;
    }
}
#endif

} // namespace

int main()
{
    if (Graph::Init(100, 100, WINDOW_WIDTH, WINDOW_DEPTH))
        DrawPrimitives();
    else {
        IO::WrStr("No graphics window; the console part goes on.");
        IO::WrLn();
    }
#if !GAMEKIT_DIRECT_DRAW
    ShowKeys();
    ShowLine();
#else
    ShowLine();
    ShowNumbers();
#endif
    return 0;
}
