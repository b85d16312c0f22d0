#pragma once
// The picture a platform shows and the rectangles it is shown in: 32-bit 0x00RRGGBB pixels, rows
// padded to a multiple of 16 pixels so that span fills and copies stay aligned, and never to a
// multiple of 4 KiB (see Resize). The padding is never drawn or shown. The platform's own types, so
// that a platform needs nothing of the kit to show one.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {

// Half-open rectangle: columns left..right-1, rows top..bottom-1.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect Union(const Rect& a, const Rect& b)
{
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

inline Rect Intersect(const Rect& a, const Rect& b)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return r.Empty() ? Rect{} : r;
}

constexpr std::int32_t ROW_ALIGN_PIXELS = 16;
constexpr std::int32_t SET_SPAN_PIXELS = 1024; // 4 KiB of pixels.

struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0; // Pixels per row, padding included.
    std::vector<std::uint32_t> pixels;

    Picture() = default;
    Picture(std::int32_t w, std::int32_t h) { Resize(w, h); }

    void Resize(std::int32_t w, std::int32_t h)
    {
        width = std::max(w, 0);
        height = std::max(h, 0);
        stride = (width + ROW_ALIGN_PIXELS - 1) / ROW_ALIGN_PIXELS * ROW_ALIGN_PIXELS;
        // Rows a multiple of 4 KiB apart put one column of every row in the same cache set, so that
        // the rows of a small box evict each other as they are drawn, which slows small fills on a
        // 1024-wide picture most: such rows get 16 pixels more.
        if (stride > 0 && stride % SET_SPAN_PIXELS == 0)
            stride += ROW_ALIGN_PIXELS;
        pixels.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0);
    }

    Rect Bounds() const { return {0, 0, width, height}; }

    std::uint32_t* Row(std::int32_t y)
    {
        assert(y >= 0 && y < height);
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    }
    const std::uint32_t* Row(std::int32_t y) const
    {
        assert(y >= 0 && y < height);
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    }
    std::uint32_t At(std::int32_t x, std::int32_t y) const
    {
        assert(x >= 0 && x < width);
        return Row(y)[x];
    }
};

} // namespace Platform
