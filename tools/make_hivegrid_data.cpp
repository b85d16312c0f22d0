// Makes the bee hunt's four pictures as 4-bit BMP files with the 118-byte header the game's reader
// expects: the title, the bee of the end dialog, the bee in the title's ring of hexagons and the small
// bee laid over a marked cell. Everything is drawn here from simple shapes, so the output is the same
// on every run. Usage: make_hivegrid_data OUTPUT_FOLDER
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Pixel values and the colour the game shows for each (through its fixed colour table).
enum Value : std::uint8_t {
    BLACK = 0,
    DARK_RED = 1, // The game's screen background.
    OLIVE = 3,
    GREY = 7,
    RED = 9, // A marked cell.
    YELLOW = 11,
    CYAN = 14,
    CREAM = 15,
};

// For the file's own palette, so that picture viewers show what the game shows: the kit colour of
// each pixel value, as 0xRRGGBB of the kit's default palette.
constexpr std::array<std::uint32_t, 16> SHOWN_COLOURS = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
    0xA0A0A4, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFBF0,
};

struct Canvas {
    int width;
    int height;
    std::vector<std::uint8_t> pixels; // Top row first.

    Canvas(int w, int h, std::uint8_t background)
        : width(w), height(h), pixels(static_cast<std::size_t>(w * h), background)
    {
    }
    void Set(int x, int y, std::uint8_t v)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<std::size_t>(y * width + x)] = v;
    }
    std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

struct PointF {
    double x;
    double y;
};

// Pixels whose centres lie inside the ellipse.
void FillEllipse(Canvas& c, double cx, double cy, double rx, double ry, std::uint8_t v)
{
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const double dx = (x + 0.5 - cx) / rx;
            const double dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0)
                c.Set(x, y, v);
        }
}

// Even-odd rule at pixel centres.
void FillPolygon(Canvas& c, const std::vector<PointF>& pts, std::uint8_t v)
{
    for (int y = 0; y < c.height; ++y) {
        const double py = y + 0.5;
        for (int x = 0; x < c.width; ++x) {
            const double px = x + 0.5;
            bool inside = false;
            for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                const PointF& a = pts[i];
                const PointF& b = pts[j];
                if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
                    inside = !inside;
            }
            if (inside)
                c.Set(x, y, v);
        }
    }
}

std::vector<PointF> Hexagon(double cx, double cy, double side)
{
    const double h = side * std::sqrt(3.0) / 2.0;
    return {{cx - side / 2, cy - h}, {cx + side / 2, cy - h}, {cx + side, cy},
            {cx + side / 2, cy + h}, {cx - side / 2, cy + h}, {cx - side, cy}};
}

// A thick line as a row of discs.
void Line(Canvas& c, PointF a, PointF b, double thickness, std::uint8_t v)
{
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const int steps = static_cast<int>(length * 2) + 1;
    for (int s = 0; s <= steps; ++s) {
        const double t = static_cast<double>(s) / steps;
        FillEllipse(c, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, thickness / 2, thickness / 2, v);
    }
}

// Honeycomb cells of the given side over the whole canvas: filled, with a rim of another value.
void Honeycomb(Canvas& c, double side, double rim, std::uint8_t fill, std::uint8_t rimValue,
               int skipFrom = 1 << 30)
{
    const double h = side * std::sqrt(3.0) / 2.0;
    int index = 0;
    for (int col = -1; col * 1.5 * side < c.width + side; ++col) {
        const double cx = col * 1.5 * side;
        const double offset = (col % 2 != 0) ? h : 0.0;
        for (double cy = -h + offset; cy < c.height + h; cy += 2 * h) {
            if (index++ >= skipFrom)
                continue;
            FillPolygon(c, Hexagon(cx, cy, side), rimValue);
            FillPolygon(c, Hexagon(cx, cy, side - rim), fill);
        }
    }
}

// A bee facing left with its body centred at (cx, cy); s is half the body's length.
void Bee(Canvas& c, double cx, double cy, double s)
{
    const double line = std::max(1.0, s * 0.08);
    // The far wing first, so the near one overlaps it.
    FillEllipse(c, cx + 0.35 * s, cy - 0.78 * s, 0.40 * s + line, 0.52 * s + line, GREY);
    FillEllipse(c, cx + 0.35 * s, cy - 0.78 * s, 0.40 * s, 0.52 * s, CYAN);
    FillEllipse(c, cx + 1.0 * s, cy, 0.2 * s + line, 0.14 * s + line, BLACK);
    FillPolygon(c, {{cx + 0.9 * s, cy - 0.16 * s}, {cx + 0.9 * s, cy + 0.16 * s}, {cx + 1.4 * s, cy}}, BLACK);
    FillEllipse(c, cx, cy, 1.0 * s + line, 0.62 * s + line, BLACK);
    FillEllipse(c, cx, cy, 1.0 * s, 0.62 * s, YELLOW);
    // Stripes across the body.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const double u = (x + 0.5 - cx) / s;
            const double v = (y + 0.5 - cy) / (0.62 * s);
            if (u * u + v * v > 1.0)
                continue;
            if ((u > -0.5 && u < -0.22) || (u > 0.05 && u < 0.32) || (u > 0.58 && u < 0.85))
                c.Set(x, y, BLACK);
        }
    FillEllipse(c, cx - 0.12 * s, cy - 0.85 * s, 0.45 * s + line, 0.6 * s + line, GREY);
    FillEllipse(c, cx - 0.12 * s, cy - 0.85 * s, 0.45 * s, 0.6 * s, CREAM);
    // Head, eye and feelers.
    FillEllipse(c, cx - 1.15 * s, cy - 0.05 * s, 0.45 * s, 0.45 * s, BLACK);
    FillEllipse(c, cx - 1.32 * s, cy - 0.15 * s, 0.13 * s, 0.13 * s, CREAM);
    Line(c, {cx - 1.2 * s, cy - 0.45 * s}, {cx - 1.55 * s, cy - 1.0 * s}, line * 1.2, BLACK);
    Line(c, {cx - 1.0 * s, cy - 0.48 * s}, {cx - 1.15 * s, cy - 1.1 * s}, line * 1.2, BLACK);
}

// A 5 x 7 block font for the letters of the title.
constexpr std::array<std::pair<char, std::array<std::string_view, 7>>, 14> GLYPHS = {{
    {'A', {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'B', {"11110", "10001", "10001", "11110", "10001", "10001", "11110"}},
    {'C', {"01110", "10001", "10000", "10000", "10000", "10001", "01110"}},
    {'D', {"11110", "10001", "10001", "10001", "10001", "10001", "11110"}},
    {'E', {"11111", "10000", "10000", "11110", "10000", "10000", "11111"}},
    {'G', {"01110", "10001", "10000", "10111", "10001", "10001", "01111"}},
    {'H', {"10001", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'I', {"11111", "00100", "00100", "00100", "00100", "00100", "11111"}},
    {'J', {"00111", "00010", "00010", "00010", "00010", "10010", "01100"}},
    {'N', {"10001", "11001", "10101", "10011", "10001", "10001", "10001"}},
    {'R', {"11110", "10001", "10001", "11110", "10100", "10010", "10001"}},
    {'T', {"11111", "00100", "00100", "00100", "00100", "00100", "00100"}},
    {'V', {"10001", "10001", "10001", "10001", "10001", "01010", "00100"}},
    {' ', {"00000", "00000", "00000", "00000", "00000", "00000", "00000"}},
}};

// Text whose glyph squares are scale pixels, one square of space between letters.
void Text(Canvas& c, int x, int y, int scale, std::string_view text, std::uint8_t v)
{
    for (char ch : text) {
        for (const auto& [letter, rows] : GLYPHS) {
            if (letter != ch)
                continue;
            for (int r = 0; r < 7; ++r)
                for (int col = 0; col < 5; ++col)
                    if (rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] == '1')
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx)
                                c.Set(x + col * scale + dx, y + r * scale + dy, v);
        }
        x += 6 * scale;
    }
}

int TextWidth(std::string_view text, int scale)
{
    return static_cast<int>(text.size()) * 6 * scale - scale;
}

Canvas Title()
{
    Canvas c(424, 120, DARK_RED);
    Honeycomb(c, 12.0, 2.0, DARK_RED, OLIVE);
    constexpr std::string_view NAME = "HIVEGRID";
    constexpr std::string_view SUBTITLE = "DE BIJENJACHT";
    const int x = (c.width - TextWidth(NAME, 8)) / 2;
    Text(c, x + 4, 14 + 4, 8, NAME, BLACK);
    Text(c, x, 14, 8, NAME, YELLOW);
    const int sx = (c.width - TextWidth(SUBTITLE, 3)) / 2;
    Text(c, sx + 2, 86 + 2, 3, SUBTITLE, BLACK);
    Text(c, sx, 86, 3, SUBTITLE, CREAM);
    return c;
}

Canvas EndBee()
{
    Canvas c(372, 300, DARK_RED);
    Honeycomb(c, 30.0, 4.0, OLIVE, YELLOW);
    Bee(c, 200.0, 170.0, 80.0);
    return c;
}

Canvas RingBee()
{
    Canvas c(84, 90, DARK_RED);
    FillPolygon(c, Hexagon(42.0, 62.0, 16.0), YELLOW);
    FillPolygon(c, Hexagon(42.0, 62.0, 13.0), OLIVE);
    Bee(c, 46.0, 46.0, 20.0);
    return c;
}

Canvas MarkBee()
{
    Canvas c(22, 20, RED);
    Bee(c, 12.0, 12.5, 6.0);
    return c;
}

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

std::vector<std::uint8_t> Bmp(const Canvas& c)
{
    constexpr std::size_t PIXEL_OFFSET = 118;
    const std::size_t rowBytes = (static_cast<std::size_t>(c.width) + 1) / 2;
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    const std::size_t imageBytes = stride * static_cast<std::size_t>(c.height);
    std::vector<std::uint8_t> out(PIXEL_OFFSET + imageBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(out.size()));
    Put32(out, 10, PIXEL_OFFSET);
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<std::uint32_t>(c.width));
    Put32(out, 22, static_cast<std::uint32_t>(c.height)); // Positive: bottom row first.
    Put16(out, 26, 1);
    Put16(out, 28, 4);
    Put32(out, 34, static_cast<std::uint32_t>(imageBytes));
    Put32(out, 38, 2835); // 72 dots per inch.
    Put32(out, 42, 2835);
    Put32(out, 46, 16);
    for (std::size_t v = 0; v < SHOWN_COLOURS.size(); ++v) {
        const std::uint32_t rgb = SHOWN_COLOURS[v];
        out[54 + 4 * v] = static_cast<std::uint8_t>(rgb);
        out[54 + 4 * v + 1] = static_cast<std::uint8_t>(rgb >> 8);
        out[54 + 4 * v + 2] = static_cast<std::uint8_t>(rgb >> 16);
    }
    for (int r = 0; r < c.height; ++r) {
        const int y = c.height - 1 - r;
        std::uint8_t* row = out.data() + PIXEL_OFFSET + static_cast<std::size_t>(r) * stride;
        for (int x = 0; x < c.width; ++x) {
            const std::uint8_t v = c.At(x, y) & 0x0F;
            row[x / 2] |= (x % 2 == 0) ? static_cast<std::uint8_t>(v << 4) : v;
        }
    }
    return out;
}

bool Write(const std::string& folder, std::string_view name, const Canvas& c)
{
    const std::string path = folder + "/" + std::string(name);
    const std::vector<std::uint8_t> bytes = Bmp(c);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "make_hivegrid_data: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hivegrid_data OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = Write(folder, "titel.bmp", Title()) && Write(folder, "bee4.bmp", EndBee()) &&
                    Write(folder, "bee4bis.bmp", RingBee()) && Write(folder, "bee4tris.bmp", MarkBee());
    return ok ? 0 : 1;
}
