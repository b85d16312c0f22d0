#include "armorclash_testing.h"

#include "Engine.h"
#include "Screens.h"
#include "gamekit/graph.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/keyevent.h"
#include "gamekit/internal/snapshot.h"
#include "gamekit/internal/standardlib_testing.h"
#include "gamekit/platform/null_control.h"
#include "gamekit/platform/null_terminal_control.h"
#include "gamekit/standardlib.h"
#include "gamekit/tests/testing_pictures.h"

#include <png.h>

#include <cstdlib>

// The tests draw the same numbers on every run.
const bool StandardLib::PSEUDO_RANDOM_START = true;

namespace ArmorTesting {

std::vector<std::uint32_t> WindowTest::delays;

bool ReadPng(const std::string& path, Platform::Picture& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0)
        return false;
    out.Resize(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height));
    const png_byte* in = rgb.data();
    for (std::int32_t y = 0; y < out.height; ++y)
        for (std::int32_t x = 0; x < out.width; ++x, in += 3)
            out.Row(y)[x] = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    return true;
}

void ExpectGolden(const Platform::Picture& picture, const std::string& name)
{
    const std::string path = std::string(ARMORCLASH_GOLDEN_DIR) + "/" + name + ".png";
    const char* update = std::getenv("GAMEKIT_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::string error;
        ASSERT_TRUE(Kit::Snapshot::WritePng(picture, path, &error)) << error;
        return;
    }
    Platform::Picture golden;
    ASSERT_TRUE(ReadPng(path, golden)) << "cannot read " << path;
    ASSERT_EQ(golden.width, picture.width);
    ASSERT_EQ(golden.height, picture.height);
    const Platform::Rect changed = Kit::Testing::ChangedBox(golden, picture);
    EXPECT_TRUE(changed.Empty()) << name << " differs in x " << changed.left << ".." << changed.right - 1
                                 << ", y " << changed.top << ".." << changed.bottom - 1;
}

void WindowTest::SetUp()
{
    NullPlatform::Reset();
    NullTerminal::Reset();
    Kit::Console::Clear();
    ASSERT_TRUE(Graph::Init(1, 225, 1050, 450));
    Graph::ClearScreen(0);
    Engine::ResetForTesting();
    StandardLib::gPseudoRandom = true;
    Kit::StandardLibTesting::ResetSeed();
    delays.clear();
    Screens::SetDelayForTesting([](std::uint32_t ms) { delays.push_back(ms); });
}

void WindowTest::TearDown()
{
    Screens::SetDelayForTesting(nullptr);
    Kit::Console::Clear();
    Graph::Exit();
}

void PushChar(unsigned char c)
{
    Kit::Console::Push(Kit::MakeKeyEvent(Platform::VirtualKey::Other, 0, c));
}

void PushScan(std::uint16_t scanCode)
{
    Kit::Console::Push(Kit::MakeKeyEvent(Platform::VirtualKey::Other, scanCode, 0));
}

} // namespace ArmorTesting
