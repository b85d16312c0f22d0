#pragma once
// The kit's helpers over the platform's picture (gamekit/platform/picture.h): the picture and its
// rectangles are the platform's own types, since the platform shows the picture.
#include "gamekit/platform/picture.h"

#include <algorithm>
#include <cstdint>

namespace Kit {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Two pictures are equal when their visible pixels are; padding does not count.
inline bool SamePixels(const Platform::Picture& a, const Platform::Picture& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (std::int32_t y = 0; y < a.height; ++y)
        if (!std::equal(a.Row(y), a.Row(y) + a.width, b.Row(y)))
            return false;
    return true;
}

} // namespace Kit
