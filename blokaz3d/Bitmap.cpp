#include "blokaz3d/Bitmap.h"

#include "blokaz3d/Util.h"
#include "gamekit/filesys.h"
#include "gamekit/fio.h"
#include "gamekit/graph.h"

using Util::StrLeToCard;

namespace Bitmap {
namespace {

std::uint32_t ReadWord(FIO::File f, std::uint32_t offset)
{
    FIO::Seek(f, offset);
    const char b0 = FIO::RdChar(f);
    const char b1 = FIO::RdChar(f);
    return StrLeToCard({b0, b1, 0, 0});
}

// The rows from the bottom up; returns at the end of the file, however large W and H claim to be.
void DrawRows(FIO::File f, std::int64_t x0, std::int64_t y0, std::uint32_t width, std::uint32_t height)
{
    const std::uint32_t padding = (4 - width % 4) % 4;
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::int64_t y = y0 + height - 1 - row;
        for (std::uint32_t col = 0; col < width; ++col) {
            const auto p = static_cast<unsigned char>(FIO::RdChar(f));
            if (FIO::EOF)
                return;
            const std::int64_t x = x0 + col;
            if (p < TRANSPARANT && x < Graph::Width && y < Graph::Depth)
                Graph::Plot(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), color[p]);
        }
        for (std::uint32_t i = 0; i < padding; ++i) {
            FIO::RdChar(f);
            if (FIO::EOF)
                return;
        }
    }
}

} // namespace

void DrawBitmap(std::uint32_t x0, std::uint32_t y0, std::string_view fileName)
{
    if (!FileSys::Exists(fileName))
        return;
    // A file we may not read (or a folder of that name) must not end the game.
    const bool check = FIO::IOcheck;
    FIO::IOcheck = false;
    const FIO::File f = FIO::OpenRead(fileName);
    const bool opened = FIO::IOresult() == 0;
    FIO::IOcheck = check;
    if (opened) {
        const std::uint32_t width = ReadWord(f, WIDTH_OFFSET);
        const std::uint32_t height = ReadWord(f, HEIGHT_OFFSET);
        FIO::Seek(f, PIXEL_OFFSET);
        if (!FIO::EOF)
            DrawRows(f, x0, y0, width, height);
    }
    FIO::Close(f);
}

} // namespace Bitmap
