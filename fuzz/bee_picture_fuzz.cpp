// The 4-bit picture reader on any bytes: the size test, the padding share and the rows must hold
// for every header, including a height of 0 and widths the data cannot fill.
#include "fuzz/fuzz_file.h"
#include "gamekit/graph.h"
#include "hivegrid/StandardBitmap.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool opened = Graph::Init(0, 0, 800, 600);
    if (!opened)
        std::abort();
    const std::string name = "fuzz-bee.bmp";
    if (!FuzzFile::Write(name, data, size))
        return 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    StandardBitmap::DrawBitmapFile(470, 335, name, width, height);
    return 0;
}
