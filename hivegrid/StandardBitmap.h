#pragma once
// 16-colour (4 bits per pixel) BMP pictures drawn pixel by pixel into the graphics window. Only the
// width, the height and the pixel rows are read, from the fixed places of a file with a full
// 16-entry palette; the file's own palette is ignored. Game thread only.
#include <cstdint>
#include <string_view>

namespace StandardBitmap {

// Draws the picture in bitmapname with its bottom file row at y = positionY + H - 1 and its pixels
// from x = positionX + 1. Once the file is open, pixelsX and pixelsY receive its width and height,
// also when it is then refused. A missing or too short file costs a console message and nothing
// is drawn.
void DrawBitmapFile(std::uint32_t positionX, std::uint32_t positionY, std::string_view bitmapname,
                    std::uint32_t& pixelsX, std::uint32_t& pixelsY);
// The kit colour of a 4-bit pixel value; 0 for values above 15.
std::uint32_t Get_Real_Color(std::uint32_t hexcolor);

} // namespace StandardBitmap
