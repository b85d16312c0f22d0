// The 8-bit title picture reader on any bytes: it must stop at the file's end whatever size the
// header claims, and never index outside its colour map.
#include "blokaz3d/Bitmap.h"
#include "fuzz/fuzz_file.h"
#include "gamekit/graph.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool opened = Graph::Init(0, 0, 950, 550);
    if (!opened)
        std::abort();
    const std::string name = "fuzz-title.bmp";
    if (!FuzzFile::Write(name, data, size))
        return 0;
    // Both places the game shows it, one of them near the picture's edge.
    Bitmap::DrawBitmap(325, 130, name);
    Bitmap::DrawBitmap(940, 540, name);
    return 0;
}
