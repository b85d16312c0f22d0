#include "testing_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Kit::Testing {
namespace {

constexpr char OTHER = '.';
constexpr char ANY = '?';
constexpr int MAX_LISTED = 8; // Differing pixels listed by value; the pictures show the rest.

bool Matches(char expected, std::uint32_t pixel, const Legend& legend)
{
    if (expected == ANY)
        return true;
    if (expected == OTHER)
        return std::none_of(legend.begin(), legend.end(),
                            [&](const auto& entry) { return entry.second == pixel; });
    return legend.at(expected) == pixel;
}

std::string Hex(std::uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", v);
    return text;
}

Platform::Rect Grow(Platform::Rect box, std::int32_t x, std::int32_t y)
{
    if (box.Empty())
        return {x, y, x + 1, y + 1};
    return {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
            std::max(box.bottom, y + 1)};
}

} // namespace

std::string Render(const Platform::Picture& p, const Legend& legend)
{
    std::string text;
    for (std::int32_t y = 0; y < p.height; ++y) {
        text += "  ";
        for (std::int32_t x = 0; x < p.width; ++x) {
            char c = OTHER;
            for (const auto& [key, colour] : legend)
                if (colour == p.At(x, y)) {
                    c = key;
                    break;
                }
            text += c;
        }
        text += '\n';
    }
    return text;
}

void ExpectPixels(const Platform::Picture& p, const Legend& legend, const Mask& rows)
{
    for (const auto& [key, colour] : legend)
        ASSERT_TRUE(key != OTHER && key != ANY) << "'" << key << "' is reserved in masks";
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(p.height)) << "mask rows vs picture height";
    std::string expected;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        ASSERT_EQ(rows[y].size(), static_cast<std::size_t>(p.width))
            << "mask row " << y << " vs picture width";
        for (char c : rows[y])
            ASSERT_TRUE(c == OTHER || c == ANY || legend.count(c))
                << "mask character '" << c << "' not in legend";
        expected += "  " + std::string(rows[y]) + '\n';
    }

    std::string differences;
    int count = 0;
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.width; ++x) {
            const char want = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            if (Matches(want, p.At(x, y), legend))
                continue;
            if (++count <= MAX_LISTED)
                differences += "  (" + std::to_string(x) + ", " + std::to_string(y) + "): expected '" + want +
                               "', found " + Hex(p.At(x, y)) + '\n';
        }
    if (count > 0)
        ADD_FAILURE() << count << " pixel(s) differ\n"
                      << differences << "expected:\n"
                      << expected << "actual:\n"
                      << Render(p, legend);
}

void ExpectPixels(const Platform::Picture& p, std::uint32_t colour, const Mask& mask)
{
    ExpectPixels(p, Legend{{'#', colour}}, mask);
}

Platform::Picture Filled(std::int32_t width, std::int32_t height, std::uint32_t colour)
{
    Platform::Picture p(width, height);
    std::fill(p.pixels.begin(), p.pixels.end(), colour);
    return p;
}

Platform::Picture Crop(const Platform::Picture& p, const Platform::Rect& r)
{
    Platform::Picture out(r.Width(), r.Height());
    for (std::int32_t y = 0; y < out.height; ++y)
        std::copy_n(p.Row(r.top + y) + r.left, out.width, out.Row(y));
    return out;
}

Platform::Rect ChangedBox(const Platform::Picture& before, const Platform::Picture& after)
{
    Platform::Rect box;
    for (std::int32_t y = 0; y < after.height; ++y)
        for (std::int32_t x = 0; x < after.width; ++x)
            if (before.At(x, y) != after.At(x, y))
                box = Grow(box, x, y);
    return box;
}

Platform::Rect BoxOf(const Platform::Picture& p, std::uint32_t colour)
{
    Platform::Rect box;
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.width; ++x)
            if (p.At(x, y) == colour)
                box = Grow(box, x, y);
    return box;
}

std::size_t CountOf(const Platform::Picture& p, std::uint32_t colour)
{
    std::size_t n = 0;
    for (std::int32_t y = 0; y < p.height; ++y)
        n += static_cast<std::size_t>(std::count(p.Row(y), p.Row(y) + p.width, colour));
    return n;
}

} // namespace Kit::Testing
