#include "StandardBitmap.h"

#include "gamekit/filesys.h"
#include "gamekit/fio.h"
#include "gamekit/graph.h"
#include "gamekit/io.h"

#include <array>

namespace StandardBitmap {
namespace {

constexpr std::uint32_t WIDTH_OFFSET = 18;
constexpr std::uint32_t HEIGHT_OFFSET = 22;
// 14-byte file header, 40-byte info header and 16 palette entries of 4 bytes.
constexpr std::uint32_t PIXEL_OFFSET = 118;

constexpr std::array<std::uint32_t, 16> REAL_COLOURS = {0,  1,  2,  3,  4,  5,  6,  12,
                                                        11, 13, 14, 15, 16, 17, 18, 10};

std::uint32_t ReadByte(FIO::File f)
{
    return static_cast<unsigned char>(FIO::RdChar(f));
}

std::uint32_t ReadWord(FIO::File f, std::uint32_t offset)
{
    FIO::Seek(f, offset);
    const std::uint32_t low = ReadByte(f);
    const std::uint32_t high = ReadByte(f);
    return low + 256 * high;
}

void Plot(std::uint32_t x, std::uint32_t y, std::uint32_t value)
{
    Graph::Plot(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), Get_Real_Color(value));
}

} // namespace

std::uint32_t Get_Real_Color(std::uint32_t hexcolor)
{
    return hexcolor < REAL_COLOURS.size() ? REAL_COLOURS[hexcolor] : 0;
}

void DrawBitmapFile(std::uint32_t positionX, std::uint32_t positionY, std::string_view bitmapname,
                    std::uint32_t& pixelsX, std::uint32_t& pixelsY)
{
    if (!FileSys::Exists(bitmapname)) {
        IO::WrStr("File ");
        IO::WrStr(bitmapname);
        IO::WrStr(" does NOT exist!");
        IO::WrLn();
        return;
    }
    const FIO::File f = FIO::OpenRead(bitmapname);
    const std::uint32_t width = ReadWord(f, WIDTH_OFFSET);
    const std::uint32_t height = ReadWord(f, HEIGHT_OFFSET);
    pixelsX = width;
    pixelsY = height;

    // The count includes the read that meets the end, so a file one byte short still passes.
    FIO::Seek(f, PIXEL_OFFSET);
    std::uint32_t n = 0;
    do {
        (void)FIO::RdChar(f);
        ++n;
    } while (!FIO::EOF);
    const std::uint32_t dataBytes = width * height / 2;
    if (n < dataBytes) {
        IO::WrStr("Bitmap file ");
        IO::WrStr(bitmapname);
        IO::WrStr(" is not a 16-colour bitmap... so cannot be drawn");
        FIO::Close(f);
        return;
    }
    // A height of 0 has no rows, and no padding to share out among them.
    if (height == 0) {
        FIO::Close(f);
        return;
    }
    const std::uint32_t pad = (n - dataBytes) / height;

    FIO::Seek(f, PIXEL_OFFSET);
    for (std::uint32_t r = 1; r <= height; ++r) {
        const std::uint32_t y = positionY + height - r; // Bottom row first.
        std::uint32_t col = 1;
        while (col <= width) {
            const std::uint32_t b = ReadByte(f);
            Plot(positionX + col, y, b / 16);
            ++col;
            if (col <= width)
                Plot(positionX + col, y, b % 16);
            ++col;
        }
        FIO::Seek(f, FIO::GetPos(f) + pad);
    }
    FIO::Close(f);
}

} // namespace StandardBitmap
