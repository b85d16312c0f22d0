// Draws the menu icon of each game named (games.cmake's) from its own look, here, and writes it as PNG at
// 48, 64, 128 and 256 pixels into the folder given first, laid out as the hicolor theme wants it:
// SIZExSIZE/apps/gamekit-games-NAME.png. A drawing is a list of shapes on a square of side 1; each
// pixel is the mean of a grid of samples, so edges stay smooth at every size. Lines keep at least 1.4
// pixels' width, so the small sizes still read.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int SIZES[] = {48, 64, 128, 256};
// Samples per pixel and axis: fewer in the large sizes, whose pixels are small already.
constexpr int Samples(int size)
{
    return size >= 128 ? 4 : 8;
}
constexpr double MIN_LINE_PIXELS = 1.4;

struct Colour {
    std::uint8_t r, g, b, a = 255;
};

// The games' own colours.
constexpr Colour BLACK{0, 0, 0};
constexpr Colour WHITE{255, 255, 255};
constexpr Colour GREY{160, 160, 160};
constexpr Colour RED{255, 0, 0};
constexpr Colour DARK_RED{128, 0, 0};
constexpr Colour GREEN{0, 255, 0};
constexpr Colour DARK_GREEN{0, 128, 0};
constexpr Colour OLIVE{128, 128, 0};
constexpr Colour YELLOW{255, 255, 0};
constexpr Colour LIGHT_BLUE{166, 202, 240};
constexpr Colour NAVY{0, 0, 128};

struct Point {
    double x, y;
};

// One shape: whether the sample at (x, y) lies in it, for a picture of size pixels.
using Inside = std::function<bool(double x, double y, int size)>;

struct Box {
    double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};

struct Shape {
    Inside inside;
    Colour colour;
    Box box; // No sample outside it is inside, so most samples skip most shapes.
};

Box Around(const std::vector<Point>& points, double pad)
{
    Box box{1, 1, 0, 0};
    for (const Point p : points) {
        box.x0 = std::min(box.x0, p.x - pad), box.y0 = std::min(box.y0, p.y - pad);
        box.x1 = std::max(box.x1, p.x + pad), box.y1 = std::max(box.y1, p.y + pad);
    }
    return box;
}

// Half the widest a line of width gets at the smallest size.
double LinePad(double width)
{
    return std::max(width, MIN_LINE_PIXELS / 48) / 2 + 0.001;
}

// Painted in order; the first shape is the tile, and nothing is drawn outside it.
using Drawing = std::vector<Shape>;

bool InPolygon(const std::vector<Point>& p, double x, double y)
{
    bool in = false; // Even-odd rule.
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    }
    return in;
}

double SegmentDistance(Point a, Point b, double x, double y)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

double LineHalfWidth(double width, int size)
{
    return std::max(width, MIN_LINE_PIXELS / size) / 2;
}

Shape Polygon(std::vector<Point> points, Colour colour)
{
    const Box box = Around(points, 0);
    return {[points = std::move(points)](double x, double y, int) { return InPolygon(points, x, y); }, colour,
            box};
}

Shape Ellipse(Point centre, double rx, double ry, Colour colour)
{
    return {[=](double x, double y, int) {
                const double u = (x - centre.x) / rx, v = (y - centre.y) / ry;
                return u * u + v * v <= 1;
            },
            colour,
            {centre.x - rx, centre.y - ry, centre.x + rx, centre.y + ry}};
}

Shape Disc(Point centre, double radius, Colour colour)
{
    return Ellipse(centre, radius, radius, colour);
}

Shape Ring(Point centre, double radius, double width, Colour colour)
{
    return {[=](double x, double y, int size) {
                return std::abs(std::hypot(x - centre.x, y - centre.y) - radius) <=
                       LineHalfWidth(width, size);
            },
            colour, Around({centre}, radius + LinePad(width))};
}

// A line through the points, with round joins and ends.
Shape Lines(std::vector<Point> points, double width, Colour colour)
{
    const Box box = Around(points, LinePad(width));
    return {[points = std::move(points), width](double x, double y, int size) {
                const double half = LineHalfWidth(width, size);
                for (std::size_t i = 1; i < points.size(); ++i) {
                    if (SegmentDistance(points[i - 1], points[i], x, y) <= half)
                        return true;
                }
                return false;
            },
            colour, box};
}

Shape Outline(std::vector<Point> points, double width, Colour colour)
{
    points.push_back(points.front());
    return Lines(std::move(points), width, colour);
}

// The tile every icon is drawn on: a square with rounded corners.
Shape Tile(Colour colour)
{
    return {[](double x, double y, int) {
                constexpr double EDGE = 0.03, RADIUS = 0.16;
                const double cx = std::clamp(x, EDGE + RADIUS, 1 - EDGE - RADIUS);
                const double cy = std::clamp(y, EDGE + RADIUS, 1 - EDGE - RADIUS);
                return std::hypot(x - cx, y - cy) <= RADIUS;
            },
            colour, Box{}};
}

std::vector<Point> HexagonPoints(Point centre, double radius)
{
    std::vector<Point> points;
    for (int i = 0; i < 6; ++i) {
        const double angle = 3.14159265358979323846 / 3 * i; // Pointy left and right, as on the board.
        points.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
    return points;
}

Shape Hexagon(Point centre, double radius, Colour colour)
{
    return Polygon(HexagonPoints(centre, radius), colour);
}

// The cubes of a block seen from above in the pit, left of and above the vanishing point: first the
// right and lower side faces the perspective shows of every cube, then the top faces over them.
void AddBlock(Drawing& d, const std::vector<Point>& corners, double side, Point vanish)
{
    const double depth = 0.5; // How far a cube's bottom face lies towards the vanishing point.
    const auto toward = [&](Point p) {
        return Point{p.x + (vanish.x - p.x) * depth, p.y + (vanish.y - p.y) * depth};
    };
    for (const Point a : corners) {
        const Point b{a.x + side, a.y}, c{a.x + side, a.y + side}, e{a.x, a.y + side};
        d.push_back(Polygon({b, c, toward(c), toward(b)}, Colour{176, 0, 0}));
        d.push_back(Polygon({e, c, toward(c), toward(e)}, Colour{112, 0, 0}));
    }
    for (const Point a : corners) {
        const std::vector<Point> top = {a, {a.x + side, a.y}, {a.x + side, a.y + side}, {a.x, a.y + side}};
        d.push_back(Polygon(top, RED));
        d.push_back(Outline(top, 0.012, Colour{255, 150, 150}));
    }
}

// blokaz3d: the pit in perspective, seen from above, with a red block falling into it.
Drawing Blokaz3d()
{
    Drawing d{Tile(BLACK)};
    const double outer0 = 0.12, outer1 = 0.88, inner0 = 0.36, inner1 = 0.64;
    const double line = 0.018;
    for (double t : {0.0, 1.0 / 3, 2.0 / 3, 1.0}) {
        const double o = outer0 + (outer1 - outer0) * t, i = inner0 + (inner1 - inner0) * t;
        d.push_back(Lines({{o, outer0}, {i, inner0}}, line, WHITE));
        d.push_back(Lines({{o, outer1}, {i, inner1}}, line, WHITE));
        d.push_back(Lines({{outer0, o}, {inner0, i}}, line, WHITE));
        d.push_back(Lines({{outer1, o}, {inner1, i}}, line, WHITE));
    }
    for (double t : {0.0, 0.5, 1.0}) { // The layers' rings down the pit.
        const double lo = outer0 + (inner0 - outer0) * t, hi = outer1 + (inner1 - outer1) * t;
        d.push_back(Outline({{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}, line, WHITE));
    }
    // An L of three cubes falling in the upper left of the pit.
    AddBlock(d, {{0.17, 0.17}, {0.17, 0.31}, {0.31, 0.31}}, 0.14, {0.5, 0.5});
    return d;
}

// hivegrid: a few cells of the board of hexagons, one with a bee on it.
Drawing Hivegrid()
{
    Drawing d{Tile(DARK_RED)};
    const double r = 0.155;
    const double w = r * 1.5, h = r * std::sqrt(3.0) / 2;
    const Point centre{0.5, 0.5};
    const Point cells[] = {{centre.x, centre.y - 2 * h}, {centre.x, centre.y + 2 * h},
                           {centre.x - w, centre.y - h}, {centre.x + w, centre.y - h},
                           {centre.x - w, centre.y + h}, {centre.x + w, centre.y + h}};
    int n = 0;
    for (const Point cell : cells) {
        d.push_back(Hexagon(cell, r, n++ % 2 ? LIGHT_BLUE : BLACK));
        d.push_back(Outline(HexagonPoints(cell, r), 0.014, YELLOW));
    }
    d.push_back(Hexagon(centre, r, DARK_GREEN));
    d.push_back(Outline(HexagonPoints(centre, r), 0.014, YELLOW));
    // The bee: wings, a striped body, a head.
    d.push_back(Ellipse({0.45, 0.40}, 0.07, 0.09, Colour{235, 245, 255}));
    d.push_back(Ellipse({0.55, 0.40}, 0.07, 0.09, Colour{235, 245, 255}));
    d.push_back(Ellipse({0.5, 0.52}, 0.085, 0.12, YELLOW));
    for (double y : {0.49, 0.56})
        d.push_back({[y](double px, double py, int) {
                         const double u = (px - 0.5) / 0.085, v = (py - 0.52) / 0.12;
                         return u * u + v * v <= 1 && std::abs(py - y) < 0.022;
                     },
                     BLACK,
                     {0.4, y - 0.03, 0.6, y + 0.03}});
    d.push_back(Disc({0.5, 0.39}, 0.045, BLACK));
    d.push_back(Lines({{0.48, 0.36}, {0.45, 0.31}}, 0.012, BLACK));
    d.push_back(Lines({{0.52, 0.36}, {0.55, 0.31}}, 0.012, BLACK));
    return d;
}

// armorclash: a yellow wire-frame tank under the mountains, in the green crosshair.
Drawing Armorclash()
{
    Drawing d{Tile(BLACK)};
    d.push_back(Disc({0.22, 0.22}, 0.09, GREY)); // The moon.
    d.push_back(Disc({0.27, 0.20}, 0.08, BLACK));
    d.push_back(Lines({{0.05, 0.50},
                       {0.2, 0.40},
                       {0.33, 0.47},
                       {0.5, 0.25},
                       {0.6, 0.33},
                       {0.75, 0.45},
                       {0.85, 0.3},
                       {0.95, 0.50}},
                      0.014, WHITE));
    d.push_back(Lines({{0.05, 0.52}, {0.95, 0.52}}, 0.012, WHITE));
    const double line = 0.022;
    // Hull, turret and gun, each with its far edges, as the game draws them.
    d.push_back(Outline({{0.14, 0.74}, {0.22, 0.84}, {0.80, 0.84}, {0.88, 0.74}}, line, YELLOW));
    d.push_back(Lines({{0.14, 0.74}, {0.20, 0.68}, {0.82, 0.68}, {0.88, 0.74}}, line, YELLOW));
    d.push_back(Outline({{0.34, 0.68}, {0.38, 0.58}, {0.62, 0.58}, {0.66, 0.68}}, line, YELLOW));
    d.push_back(Lines({{0.50, 0.58}, {0.50, 0.68}}, line, YELLOW));
    d.push_back(Outline({{0.62, 0.61}, {0.92, 0.60}, {0.92, 0.64}, {0.64, 0.65}}, line, YELLOW));
    d.push_back(Lines({{0.22, 0.84}, {0.26, 0.74}, {0.76, 0.74}, {0.80, 0.84}}, line, YELLOW));
    d.push_back(Ring({0.5, 0.70}, 0.1, 0.02, GREEN));
    d.push_back(Lines({{0.5, 0.56}, {0.5, 0.84}}, 0.016, GREEN));
    d.push_back(Lines({{0.36, 0.70}, {0.64, 0.70}}, 0.016, GREEN));
    return d;
}

// discdrop: the board with four red discs in a row across the diagonal.
Drawing Discdrop()
{
    Drawing d{Tile(DARK_RED)};
    constexpr int N = 4;
    const double cell = 0.86 / N, first = 0.07 + cell / 2;
    for (int row = 0; row < N; ++row) {
        for (int column = 0; column < N; ++column) {
            Colour colour = BLACK;
            if (row == N - 1 - column)
                colour = RED;
            else if ((row == 3 && column <= 1) || (row == 2 && column == 0) || (row == 3 && column == 3))
                colour = GREEN;
            d.push_back(Disc({first + column * cell, first + row * cell}, cell * 0.41, colour));
        }
    }
    return d;
}

// skyraid: the player's olive biplane over the green ground.
Drawing Skyraid()
{
    Drawing d{Tile(BLACK)};
    d.push_back({[](double, double y, int) { return y > 0.80; }, DARK_GREEN, {0, 0.80, 1, 1}});
    d.push_back(Lines({{0.12, 0.30}, {0.22, 0.30}}, 0.014, GREEN)); // Shots, as the game shows them.
    d.push_back(Lines({{0.30, 0.22}, {0.40, 0.22}}, 0.014, GREEN));
    // The plane flies to the right: tail at the left, propeller at the nose.
    d.push_back(
        Polygon({{0.12, 0.38}, {0.22, 0.52}, {0.28, 0.56}, {0.25, 0.64}, {0.12, 0.60}}, OLIVE)); // Fin.
    d.push_back(
        Polygon({{0.14, 0.56}, {0.74, 0.52}, {0.80, 0.58}, {0.74, 0.66}, {0.20, 0.64}}, OLIVE)); // Body.
    d.push_back(Polygon({{0.40, 0.40}, {0.70, 0.40}, {0.70, 0.46}, {0.40, 0.46}}, OLIVE));       // Top wing.
    d.push_back(Polygon({{0.38, 0.66}, {0.72, 0.66}, {0.72, 0.72}, {0.38, 0.72}}, OLIVE)); // Bottom wing.
    d.push_back(Lines({{0.46, 0.46}, {0.46, 0.66}}, 0.018, GREY));                         // Struts.
    d.push_back(Lines({{0.64, 0.46}, {0.64, 0.66}}, 0.018, GREY));
    d.push_back(Disc({0.56, 0.55}, 0.035, BLACK));                // The pilot's seat.
    d.push_back(Lines({{0.84, 0.44}, {0.84, 0.72}}, 0.03, GREY)); // Propeller.
    d.push_back(Disc({0.82, 0.58}, 0.03, GREY));
    d.push_back(Disc({0.30, 0.58}, 0.035, RED)); // The roundel.
    d.push_back(Disc({0.30, 0.58}, 0.018, WHITE));
    // An enemy far behind, dark blue.
    d.push_back(Polygon({{0.66, 0.18}, {0.86, 0.17}, {0.88, 0.21}, {0.68, 0.22}}, NAVY));
    d.push_back(Lines({{0.66, 0.14}, {0.66, 0.25}}, 0.014, GREY));
    return d;
}

struct Icon {
    const char* name;
    Drawing (*draw)();
};

constexpr Icon ICONS[] = {
    {"blokaz3d", Blokaz3d}, {"hivegrid", Hivegrid}, {"armorclash", Armorclash},
    {"discdrop", Discdrop}, {"skyraid", Skyraid},
};

// RGBA rows; each pixel the mean of its samples, transparent outside every shape.
std::vector<std::uint8_t> Render(const Drawing& drawing, int size)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    const int samples = Samples(size);
    const double step = 1.0 / (size * samples);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double sum[4] = {0, 0, 0, 0}; // Colours weighted by alpha, and alpha.
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const double x = (px * samples + sx + 0.5) * step, y = (py * samples + sy + 0.5) * step;
                    if (!drawing.front().inside(x, y, size))
                        continue; // Outside the tile.
                    const Colour* top = nullptr;
                    for (const Shape& shape : drawing) {
                        const Box& b = shape.box;
                        if (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1 && shape.inside(x, y, size))
                            top = &shape.colour;
                    }
                    if (top != nullptr) {
                        const double a = top->a / 255.0;
                        sum[0] += top->r * a, sum[1] += top->g * a, sum[2] += top->b * a, sum[3] += a;
                    }
                }
            }
            std::uint8_t* out = &pixels[(static_cast<std::size_t>(py) * size + px) * 4];
            for (int c = 0; c < 3; ++c)
                out[c] = sum[3] > 0 ? static_cast<std::uint8_t>(std::lround(sum[c] / sum[3])) : 0;
            out[3] = static_cast<std::uint8_t>(std::lround(sum[3] * 255 / (samples * samples)));
        }
    }
    return pixels;
}

bool WritePng(const std::filesystem::path& path, const std::vector<std::uint8_t>& pixels, int size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr;
    if (ok && setjmp(png_jmpbuf(png)) != 0)
        ok = false;
    else if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        for (int y = 0; y < size; ++y)
            png_write_row(png, &pixels[static_cast<std::size_t>(y) * size * 4]);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("Usage: make_icons FOLDER GAME... (the games of games.cmake)\n", stderr);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string_view name = argv[i];
        const auto* icon = std::find_if(std::begin(ICONS), std::end(ICONS),
                                        [&](const Icon& known) { return known.name == name; });
        if (icon == std::end(ICONS)) {
            std::fprintf(stderr, "make_icons: no drawing for the game %s: draw its icon here first\n",
                         argv[i]);
            return 2;
        }
        const Drawing drawing = icon->draw();
        for (const int size : SIZES) {
            const std::string sizeName = std::to_string(size) + "x" + std::to_string(size);
            const std::filesystem::path folder = root / sizeName / "apps";
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            const std::filesystem::path path = folder / ("gamekit-games-" + std::string(name) + ".png");
            if (ec || !WritePng(path, Render(drawing, size), size)) {
                std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
