#include "hivegrid_testing.h"

#include "gamekit/graph.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/keyevent.h"
#include "gamekit/internal/snapshot.h"
#include "gamekit/platform/null_control.h"
#include "gamekit/platform/null_terminal_control.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace HivegridTesting {
namespace {

constexpr unsigned WATCHDOG_SECONDS = 30;

std::filesystem::path SourceDir()
{
    return GAMEKIT_HIVEGRID_SOURCE;
}

} // namespace

std::filesystem::path DataDir()
{
    return SourceDir() / "data";
}

void GameTest::SetUp()
{
    alarm(WATCHDOG_SECONDS);
    NullPlatform::Reset();
    ASSERT_TRUE(Graph::Init(1, 1, 1024, 760));
    Kit::Console::Clear();
    (void)NullTerminal::Output();

    char pattern[] = "/tmp/hivegrid_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(root_ / "project");
    std::filesystem::create_directories(root_ / "work");
    for (const auto& entry : std::filesystem::directory_iterator(DataDir()))
        std::filesystem::copy_file(entry.path(), root_ / "project" / entry.path().filename());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_ / "work");

    using namespace Hivegrid;
    gCoordAr = {};
    gGrootteBord = 0;
    gAantalBijen = 0;
    gBijenAangeduid = 0;
    gTijd = 0;
    gEindeSpel = false;
    gLevel = 0;
    gVerderSpelen = true;
    gHighScore = {};
}

void GameTest::TearDown()
{
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    Graph::Exit();
    alarm(0);
}

void FixedBoard(std::uint32_t n, const std::vector<Cell>& bees)
{
    using namespace Hivegrid;
    gGrootteBord = n;
    gAantalBijen = static_cast<std::uint32_t>(bees.size());
    gXcoordBegin = n == 9 ? 235.0f : n == 13 ? 120.0f : n == 19 ? -32.0f : 235.0f;
    RecordVullen();
    InitialiseerSpel();
    for (const Cell& c : bees)
        gCoordAr[c.i][c.j].bij = true;
    CheckBijHeelBord();
}

void SetLevel(char level)
{
    Push(std::string_view(&level, 1));
    Hivegrid::Verderspelen();
}

Platform::KeyEvent Key(unsigned char character)
{
    if (character == '\r')
        return Kit::MakeKeyEvent(Platform::VirtualKey::Enter, 28, '\r');
    return Kit::MakeKeyEvent(Platform::VirtualKey::Other, 30, character);
}

void Push(std::string_view keys)
{
    for (char c : keys) {
        Platform::KeyEvent down = Key(static_cast<unsigned char>(c));
        Kit::Console::Push(down);
        down.keyDown = false;
        Kit::Console::Push(down);
    }
}

std::vector<Cell> Uncovered()
{
    std::vector<Cell> cells;
    for (std::uint32_t i = 0; i <= Hivegrid::BORD_RAND; ++i)
        for (std::uint32_t j = 0; j <= Hivegrid::BORD_RAND; ++j)
            if (Hivegrid::gCoordAr[i][j].aangeklikt)
                cells.push_back({i, j});
    return cells;
}

std::string SweepBeginnerField()
{
    std::string keys(8, '1');
    keys += std::string(8, '7');
    for (int j = 1; j <= 9; ++j) {
        const char along = j % 2 == 1 ? '9' : '1';
        for (int step = 1; step <= 9; ++step) {
            keys += '\r';
            if (step < 9)
                keys += along;
        }
        keys += '3';
    }
    return keys;
}

bool ReadPng(const std::filesystem::path& path, Platform::Picture& out)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file.get()))
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out.Resize(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height));
    for (std::int32_t y = 0; y < out.height; ++y)
        for (std::int32_t x = 0; x < out.width; ++x) {
            const png_byte* p = buffer.data() + (static_cast<std::size_t>(y) * image.width + x) * 3;
            out.Row(y)[x] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        }
    return true;
}

void ExpectGolden(const Platform::Picture& picture, std::string_view name)
{
    const std::filesystem::path path = SourceDir() / "tests" / "golden" / (std::string(name) + ".png");
    const char* update = std::getenv("GAMEKIT_UPDATE_GOLDEN");
    if (update != nullptr && std::string_view(update) == "1") {
        std::string error;
        ASSERT_TRUE(Kit::Snapshot::WritePng(picture, path.string(), &error)) << error;
        return;
    }
    Platform::Picture golden;
    ASSERT_TRUE(ReadPng(path, golden)) << "cannot read " << path;
    ASSERT_EQ(golden.width, picture.width);
    ASSERT_EQ(golden.height, picture.height);
    std::size_t differing = 0;
    for (std::int32_t y = 0; y < picture.height; ++y)
        for (std::int32_t x = 0; x < picture.width; ++x)
            if (golden.At(x, y) != picture.At(x, y))
                ++differing;
    EXPECT_EQ(differing, 0u) << "pixels differ from " << path << " (GAMEKIT_UPDATE_GOLDEN=1 rewrites it)";
}

} // namespace HivegridTesting
