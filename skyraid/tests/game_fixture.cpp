#include "game_fixture.h"

#include "gamekit/graph.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/raster.h"
#include "gamekit/internal/snapshot.h"
#include "gamekit/internal/standardlib_testing.h"
#include "gamekit/io.h"
#include "gamekit/platform/null_audio_control.h"
#include "gamekit/platform/null_terminal_control.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace SkyraidTesting {

void EnsureWindow()
{
    static const bool opened = Graph::Init(1, 1, 599, 599);
    ASSERT_TRUE(opened);
}

Platform::Picture Picture()
{
    return Kit::GraphTesting::CopyPicture();
}

std::uint32_t Rgb(std::uint32_t colour)
{
    // The far corner is outside everything the game draws; it is put back to black.
    Graph::Plot(598, 598, colour);
    const Platform::Picture p = Picture();
    Graph::Plot(598, 598, 0);
    return p.At(598, 598);
}

std::string ConsoleText()
{
    IO::WrStr(""); // Output is written at the next line end or key test; a key test flushes it.
    IO::KeyPressed();
    return NullTerminal::Output();
}

Platform::Picture TextPicture(std::string_view text, std::uint32_t colour)
{
    Platform::Picture p(static_cast<std::int32_t>(text.size()) * 6, 13);
    Kit::Raster::Text(p, 0, 0, text, Rgb(colour), Rgb(0), true);
    return p;
}

Platform::Picture CropAt(const Platform::Picture& p, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height)
{
    Platform::Picture out(width, height);
    for (std::int32_t r = 0; r < height; ++r)
        for (std::int32_t c = 0; c < width; ++c)
            out.Row(r)[c] = p.At(x + c, y + r);
    return out;
}

Platform::Picture ReadPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    Platform::Picture p(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height));
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.width; ++x) {
            const png_byte* px = &rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
            p.Row(y)[x] = (std::uint32_t{px[0]} << 16) | (std::uint32_t{px[1]} << 8) | px[2];
        }
    return p;
}

void ExpectGolden(const Platform::Picture& p, const std::string& name)
{
    const std::string path = std::string(SKYRAID_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    const char* update = std::getenv("GAMEKIT_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::string error;
        ASSERT_TRUE(Kit::Snapshot::WritePng(p, path, &error)) << error;
        return;
    }
    const Platform::Picture golden = ReadPng(path);
    ASSERT_GT(golden.width, 0) << "no golden picture " << path << " (GAMEKIT_UPDATE_GOLDEN=1 writes it)";
    ASSERT_EQ(golden.width, p.width);
    ASSERT_EQ(golden.height, p.height);
    std::size_t differing = 0;
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.width; ++x)
            differing += golden.At(x, y) != p.At(x, y);
    EXPECT_EQ(differing, 0u) << "pixels differ from " << path;
}

void Game::SetUp()
{
    EnsureWindow();
    using namespace Skyraid;
    vliegtuig1 = {};
    gebouw1 = {};
    bom1 = {};
    vijanden.fill({});
    enemy.fill(false);
    shoot.fill(0);
    bullet.fill(false);
    vijandbullet.fill(false);
    playerShots = enemyShots = aantal = countervijand = 0;
    Skyraid::exit = exit2 = false;
    SetLevel('e');
    Kit::StandardLibTesting::ResetSeed();
    Kit::Console::Clear();
    NullAudio::Reset();
    Graph::Rectangle(0, 0, 601, 601, 0, true);
    CreateEnemyBitmap();
    CreateFriendlyBitmap();
    CreateBitExplosie();
    Bomb();
    (void)ConsoleText();
}

} // namespace SkyraidTesting
