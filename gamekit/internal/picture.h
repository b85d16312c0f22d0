#pragma once
// The kit's pixel buffer and rectangles. The types are the platform's (gamekit/platform/picture.h),
// since the platform shows the picture; the kit knows them by these names.
#include "gamekit/platform/picture.h"

#include <algorithm>
#include <cstdint>

namespace Kit {

using Platform::Intersect;
using Platform::Picture;
using Platform::Rect;
using Platform::ROW_ALIGN_PIXELS;
using Platform::Union;

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Two pictures are equal when their visible pixels are; padding does not count.
inline bool SamePixels(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (std::int32_t y = 0; y < a.height; ++y)
        if (!std::equal(a.Row(y), a.Row(y) + a.width, b.Row(y)))
            return false;
    return true;
}

} // namespace Kit
