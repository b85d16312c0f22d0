// Makes the title picture of blokaz3d, "Blokaz3D.bmp": the game's name in extruded block letters
// over a row of small cubes, 298 x 90 pixels, as an 8-bit BMP with a 17-entry colour table whose
// pixel data begins at offset 122. Pixel values are the game's own (0 to 15 are colours through the
// game's colour map, 16 is transparent); the colour table holds the colours the game shows for them,
// so that an image viewer shows the same picture.
// Usage: make_blokaz3d_data OUTPUT_FOLDER
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 298;
constexpr int HEIGHT = 90;
constexpr int COLOURS = 17;
constexpr int PIXEL_OFFSET = 14 + 40 + COLOURS * 4;

// Pixel values, named by what the game shows for them.
constexpr std::uint8_t YELLOW = 8;
constexpr std::uint8_t LIGHT_RED = 11;
constexpr std::uint8_t DARK_RED = 12;
constexpr std::uint8_t DARK_BLUE = 1;
constexpr std::uint8_t SKY_BLUE = 3;
constexpr std::uint8_t DARK_CYAN = 4;
constexpr std::uint8_t BLACK = 15;
constexpr std::uint8_t CLEAR = 16;

// RGB of each pixel value as the game draws it (its colour map onto the kit's default palette).
constexpr std::array<std::uint32_t, COLOURS> RGB = {
    0x800080, 0x000080, 0xA0A0A4, 0xA6CAF0, 0x008080, 0x00FF00, 0x008000, 0xC0DCC0, 0xFFFF00,
    0x808000, 0xFFFBF0, 0xFF0000, 0x800000, 0xC0C0C0, 0x808080, 0x000000, 0x000000,
};

// 5 x 7 letters, most significant of 5 bits leftmost.
struct Letter {
    std::array<std::uint8_t, 7> rows;
};
const Letter B{{0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}};
const Letter L{{0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}};
const Letter O{{0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}};
const Letter K{{0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}};
const Letter A{{0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}};
const Letter Z{{0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}};
const Letter THREE{{0x1E, 0x01, 0x01, 0x0E, 0x01, 0x01, 0x1E}};
const Letter D{{0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}};

constexpr int CELL = 6;   // Pixels per letter cell.
constexpr int DEPTH = 5;  // Extrusion towards the lower right.
constexpr int PITCH = 36; // From one letter to the next.
constexpr int TEXT_X = 6;
constexpr int TEXT_Y = 4;

using Canvas = std::vector<std::uint8_t>; // Top row first.

void Set(Canvas& c, int x, int y, std::uint8_t v)
{
    if (x >= 0 && x < WIDTH && y >= 0 && y < HEIGHT)
        c[static_cast<std::size_t>(y) * WIDTH + x] = v;
}

bool On(const Letter& l, int col, int row)
{
    return col >= 0 && col < 5 && row >= 0 && row < 7 && ((l.rows[row] >> (4 - col)) & 1) != 0;
}

// The face shades from yellow at the top through light red to dark red at the bottom.
std::uint8_t FaceColour(int y)
{
    if (y < 2 * CELL + 2)
        return YELLOW;
    if (y < 5 * CELL)
        return LIGHT_RED;
    return DARK_RED;
}

void DrawLetter(Canvas& c, const Letter& l, int x0, int y0)
{
    for (int d = DEPTH; d >= 1; --d)
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (On(l, col, row))
                    for (int y = 0; y < CELL; ++y)
                        for (int x = 0; x < CELL; ++x)
                            Set(c, x0 + col * CELL + x + d, y0 + row * CELL + y + d,
                                d == DEPTH ? BLACK : DARK_RED);
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col) {
            if (!On(l, col, row))
                continue;
            for (int y = 0; y < CELL; ++y)
                for (int x = 0; x < CELL; ++x) {
                    // A black rim where the face meets the background keeps the letters apart.
                    const bool left = x == 0 && !On(l, col - 1, row);
                    const bool top = y == 0 && !On(l, col, row - 1);
                    Set(c, x0 + col * CELL + x, y0 + row * CELL + y,
                        left || top ? BLACK : FaceColour(row * CELL + y));
                }
        }
}

// A small cube: front square, top and right faces slanted up to the right, black edges.
void DrawCube(Canvas& c, int x0, int y0)
{
    constexpr int SIZE = 18;
    constexpr int SLANT = 6;
    for (int i = 0; i < SLANT; ++i)
        for (int x = 0; x <= SIZE; ++x)
            Set(c, x0 + x + SLANT - i, y0 + i, i == 0 ? BLACK : SKY_BLUE);
    for (int y = 0; y <= SIZE; ++y)
        for (int i = 0; i < SLANT; ++i)
            Set(c, x0 + SIZE + SLANT - i, y0 + y + i, i == 0 ? BLACK : DARK_CYAN);
    for (int y = 0; y <= SIZE; ++y)
        for (int x = 0; x <= SIZE; ++x) {
            const bool edge = x == 0 || y == 0 || x == SIZE || y == SIZE;
            Set(c, x0 + x, y0 + SLANT + y, edge ? BLACK : DARK_BLUE);
        }
}

Canvas Draw()
{
    Canvas c(static_cast<std::size_t>(WIDTH) * HEIGHT, CLEAR);
    const Letter* name[] = {&B, &L, &O, &K, &A, &Z, &THREE, &D};
    for (int i = 0; i < 8; ++i)
        DrawLetter(c, *name[i], TEXT_X + i * PITCH, TEXT_Y);
    for (int i = 0; i < 9; ++i)
        DrawCube(c, 4 + i * 32, 60);
    return c;
}

void Put16(std::string& s, std::uint32_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& s, std::uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

std::string Encode(const Canvas& c)
{
    const int rowBytes = (WIDTH + 3) / 4 * 4;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes) * HEIGHT;
    std::string s;
    s += "BM";
    Put32(s, PIXEL_OFFSET + imageSize);
    Put32(s, 0);
    Put32(s, PIXEL_OFFSET);
    Put32(s, 40);
    Put32(s, WIDTH);
    Put32(s, HEIGHT); // Positive: bottom row first.
    Put16(s, 1);
    Put16(s, 8);
    Put32(s, 0); // No compression.
    Put32(s, imageSize);
    Put32(s, 2835); // 72 dots per inch.
    Put32(s, 2835);
    Put32(s, COLOURS);
    Put32(s, 0);
    for (std::uint32_t rgb : RGB) {
        s.push_back(static_cast<char>(rgb & 0xFF));
        s.push_back(static_cast<char>((rgb >> 8) & 0xFF));
        s.push_back(static_cast<char>((rgb >> 16) & 0xFF));
        s.push_back(0);
    }
    for (int y = HEIGHT - 1; y >= 0; --y) {
        for (int x = 0; x < WIDTH; ++x)
            s.push_back(static_cast<char>(c[static_cast<std::size_t>(y) * WIDTH + x]));
        for (int p = WIDTH; p < rowBytes; ++p)
            s.push_back(0);
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_blokaz3d_data OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path path = std::filesystem::path(argv[1]) / "Blokaz3D.bmp";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = Encode(Draw());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_blokaz3d_data: cannot write %s\n", path.string().c_str());
        return 1;
    }
    return 0;
}
