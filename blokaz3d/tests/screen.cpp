#include "blokaz3d/tests/screen.h"

#include "gamekit/graph.h"
#include "gamekit/internal/snapshot.h"
#include "gamekit/platform/null_control.h"
#include "gamekit/tests/testing_pictures.h"

#include <png.h>

#include <array>
#include <cstdlib>
#include <vector>

#ifndef BLOKAZ3D_GOLDEN_DIR
#error "BLOKAZ3D_GOLDEN_DIR must name the folder of the reference pictures"
#endif

namespace Screen {

std::uint32_t Rgb(std::uint32_t index)
{
    static constexpr std::array<std::uint32_t, 20> DEFAULT_PALETTE = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
        0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
    };
    return index < DEFAULT_PALETTE.size() ? DEFAULT_PALETTE[index] : 0;
}

void WindowTest::SetUp()
{
    NullPlatform::Reset();
    ASSERT_TRUE(Graph::Init(0, 0, 950, 550));
}

void WindowTest::TearDown()
{
    Graph::Exit();
}

Platform::Picture ReadPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0)
        return {};
    Platform::Picture p(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height));
    const png_byte* in = rgb.data();
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.width; ++x, in += 3)
            p.Row(y)[x] = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    return p;
}

void ExpectGolden(const Platform::Picture& picture, const std::string& name)
{
    const std::string path = std::string(BLOKAZ3D_GOLDEN_DIR) + "/" + name + ".png";
    const char* update = std::getenv("GAMEKIT_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::string error;
        ASSERT_TRUE(Kit::Snapshot::WritePng(picture, path, &error)) << error;
        return;
    }
    const Platform::Picture golden = ReadPng(path);
    ASSERT_GT(golden.width, 0) << "no reference picture " << path
                               << " (make it with GAMEKIT_UPDATE_GOLDEN=1 and look at it)";
    ASSERT_EQ(golden.width, picture.width);
    ASSERT_EQ(golden.height, picture.height);
    const Platform::Rect changed = Kit::Testing::ChangedBox(golden, picture);
    EXPECT_TRUE(changed.Empty()) << name << " differs in the box (" << changed.left << ", " << changed.top
                                 << ") - (" << changed.right << ", " << changed.bottom << ")";
}

} // namespace Screen
