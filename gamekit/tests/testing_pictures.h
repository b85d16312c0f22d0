#pragma once
// Pixel checks for tests: compare a picture with a text mask, one character a pixel, and print both
// pictures when they differ.
#include "gamekit/platform/picture.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Kit::Testing {

// Mask characters: each legend character stands for its colour; '.' for any colour not in the legend;
// '?' for any colour at all. The mask must have exactly the picture's size.
using Legend = std::map<char, std::uint32_t>;
using Mask = std::vector<std::string_view>; // Top row first; a braced list of strings works.

void ExpectPixels(const Platform::Picture& p, const Legend& legend, const Mask& mask);
// The common case: '#' is colour, '.' anything else.
void ExpectPixels(const Platform::Picture& p, std::uint32_t colour, const Mask& mask);

// The picture as mask text, legend colours by their characters and every other colour as '.'.
std::string Render(const Platform::Picture& p, const Legend& legend);

// A picture filled with one colour.
Platform::Picture Filled(std::int32_t width, std::int32_t height, std::uint32_t colour);
// The part of p inside r (which lies inside p).
Platform::Picture Crop(const Platform::Picture& p, const Platform::Rect& r);
// The smallest box holding every pixel that differs between two pictures of one size; empty if none.
Platform::Rect ChangedBox(const Platform::Picture& before, const Platform::Picture& after);
// The smallest box holding every pixel of the colour; empty if none.
Platform::Rect BoxOf(const Platform::Picture& p, std::uint32_t colour);
// How many pixels have the colour.
std::size_t CountOf(const Platform::Picture& p, std::uint32_t colour);

} // namespace Kit::Testing
