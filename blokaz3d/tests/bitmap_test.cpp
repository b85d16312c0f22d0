// The title picture reader, the committed title picture, and the byte helpers of the file formats.
#include "blokaz3d/Bitmap.h"
#include "gamekit/tests/program_run.h"
#include "blokaz3d/Util.h"
#include "blokaz3d/tests/screen.h"
#include "gamekit/graph.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/picture.h"
#include "gamekit/tests/testing_pictures.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef BLOKAZ3D_MAKE_DATA
#error "BLOKAZ3D_MAKE_DATA must name the data generator"
#endif
#ifndef BLOKAZ3D_DATA_DIR
#error "BLOKAZ3D_DATA_DIR must name the committed data folder"
#endif

namespace {

using Kit::ProgramRun::ReadFile;
namespace fs = std::filesystem;
using Screen::Rgb;

constexpr std::uint32_t BACKGROUND = 19; // No pixel value maps to it.
constexpr std::int32_t X0 = 10;
constexpr std::int32_t Y0 = 20;

void Put32(std::string& s, std::size_t at, std::uint32_t v)
{
    const Util::Le4 b = Util::CardToStrLe(v);
    s.replace(at, 4, b.data(), 4);
}

// A picture file of the game's layout; rows[0] is the top row. Padding bytes are 0xEE, so a reader
// that takes them as pixels draws a wrong colour.
std::string MakeBmp(std::uint32_t width, std::uint32_t height,
                    const std::vector<std::vector<std::uint8_t>>& rows)
{
    std::string s(122, '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put32(s, 10, 122);
    Put32(s, 14, 40);
    Put32(s, 18, width);
    Put32(s, 22, height);
    for (std::size_t r = rows.size(); r-- > 0;) {
        for (std::uint8_t p : rows[r])
            s.push_back(static_cast<char>(p));
        for (std::uint32_t i = 0; i < (4 - width % 4) % 4; ++i)
            s.push_back('\xEE');
    }
    return s;
}

std::size_t OpenFiles()
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

class TitlePicture : public Screen::WindowTest {
protected:
    void SetUp() override
    {
        Screen::WindowTest::SetUp();
        home = fs::current_path();
        folder = fs::temp_directory_path() / ("blokaz3d-bmp-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
        Graph::Rectangle(0, 0, 950, 550, BACKGROUND, true);
        background = Kit::GraphTesting::CopyPicture();
    }
    void TearDown() override
    {
        fs::current_path(home);
        fs::remove_all(folder);
        Screen::WindowTest::TearDown();
    }
    // Draws the bytes as "t.bmp" and returns the picture.
    static Platform::Picture Draw(const std::string& bytes)
    {
        std::ofstream("t.bmp", std::ios::binary | std::ios::trunc) << bytes;
        Bitmap::DrawBitmap(X0, Y0, "t.bmp");
        return Kit::GraphTesting::CopyPicture();
    }
    fs::path home, folder;
    Platform::Picture background;
};

TEST_F(TitlePicture, RowsArePaddedToFourBytesAndStoredBottomFirst)
{
    for (const std::uint32_t width : {3u, 6u, 8u}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        std::vector<std::vector<std::uint8_t>> rows(3);
        for (std::uint32_t y = 0; y < 3; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                rows[y].push_back(static_cast<std::uint8_t>((x * 7 + y * 5) % 19)); // 16 .. 18 transparent.
        rows[1][1] = 255;
        Graph::Rectangle(0, 0, 950, 550, BACKGROUND, true);
        const Platform::Picture p = Draw(MakeBmp(width, 3, rows));
        for (std::uint32_t y = 0; y < 3; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint8_t v = rows[y][x];
                const std::uint32_t expected = v < 16 ? Rgb(Bitmap::color[v]) : Rgb(BACKGROUND);
                EXPECT_EQ(p.At(X0 + static_cast<std::int32_t>(x), Y0 + static_cast<std::int32_t>(y)),
                          expected)
                    << "pixel " << x << ", " << y << " value " << int(v);
            }
        EXPECT_EQ(Kit::Testing::ChangedBox(background, p).right, X0 + static_cast<std::int32_t>(width));
        EXPECT_EQ(Kit::Testing::ChangedBox(background, p).bottom, Y0 + 3);
    }
}

TEST_F(TitlePicture, DamagedFilesDrawAtMostWhatTheyHold)
{
    const std::size_t files = OpenFiles();
    const std::vector<std::vector<std::uint8_t>> twoRows = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    std::string absurd = MakeBmp(65535, 65535, {});
    absurd += std::string(1000, '\x01');
    struct Case {
        const char* what;
        std::string bytes;
        Platform::Rect changed; // Where the picture may change.
    };
    const Case cases[] = {
        {"width 0", MakeBmp(0, 5, {}) + std::string(40, '\x01'), {}},
        {"height 0", MakeBmp(5, 0, {}) + std::string(40, '\x01'), {}},
        {"header only", MakeBmp(4, 4, {}), {}},
        {"shorter than the header", std::string("BM\x10\x00", 4), {}},
        // Four rows claimed, two stored: the two bottom rows.
        {"truncated rows", MakeBmp(4, 4, twoRows), {X0, Y0 + 2, X0 + 4, Y0 + 4}},
        {"absurd sizes", absurd, {X0, 0, 950, 550}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Graph::Rectangle(0, 0, 950, 550, BACKGROUND, true);
        const Platform::Picture p = Draw(c.bytes);
        const Platform::Rect changed = Kit::Testing::ChangedBox(background, p);
        EXPECT_EQ(Platform::Union(changed, c.changed), c.changed);
        EXPECT_LE(Kit::Testing::CountOf(p, Rgb(Bitmap::color[1])), 1000u);
        EXPECT_EQ(OpenFiles(), files) << "the file is closed";
    }
    Graph::Rectangle(0, 0, 950, 550, BACKGROUND, true);
    const Platform::Picture truncated = Draw(MakeBmp(4, 4, twoRows));
    EXPECT_EQ(truncated.At(X0, Y0 + 2), Rgb(Bitmap::color[1]));
    EXPECT_EQ(truncated.At(X0 + 3, Y0 + 3), Rgb(Bitmap::color[8]));
}

TEST_F(TitlePicture, MissingFileDrawsNothing)
{
    Bitmap::DrawBitmap(X0, Y0, "Blokaz3D.bmp");
    fs::create_directory("folder.bmp");
    Bitmap::DrawBitmap(X0, Y0, "folder.bmp");
    EXPECT_TRUE(Kit::SamePixels(Kit::GraphTesting::CopyPicture(), background));
}

TEST_F(TitlePicture, CommittedPictureFitsBothScreens)
{
    const std::string bytes = ReadFile(fs::path(BLOKAZ3D_DATA_DIR) / "Blokaz3D.bmp");
    ASSERT_GE(bytes.size(), 122u);
    const auto word = [&](std::size_t at) {
        return Util::StrLeToCard({bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]});
    };
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(word(10), 122u) << "pixel data offset";
    EXPECT_EQ(word(28) & 0xFFFF, 8u) << "bits per pixel";
    EXPECT_EQ(word(30), 0u) << "no compression";
    EXPECT_EQ(word(46), 17u) << "colour table entries";
    const std::uint32_t width = word(18), height = word(22);
    EXPECT_EQ(bytes.size(), 122u + (width + 3) / 4 * 4 * height);
    // Intro: at (325, 130) above the text at y 250; outro: at (250, 20) above the heading at y 120.
    EXPECT_LE(130 + height, 250u);
    EXPECT_LE(20 + height, 120u);
    EXPECT_LE(325 + width, 950u);
    for (std::size_t i = 122; i < bytes.size(); ++i) {
        if ((i - 122) % ((width + 3) / 4 * 4) < width) {
            ASSERT_LE(static_cast<unsigned char>(bytes[i]), 16u) << "byte " << i;
        }
    }

    fs::copy_file(fs::path(BLOKAZ3D_DATA_DIR) / "Blokaz3D.bmp", "Blokaz3D.bmp");
    Graph::Rectangle(0, 0, 950, 550, 0, true);
    Bitmap::DrawBitmap(325, 130, "Blokaz3D.bmp");
    const Platform::Picture intro = Kit::GraphTesting::CopyPicture();
    const Platform::Rect drawn = Kit::Testing::ChangedBox(Kit::Testing::Filled(950, 550, 0), intro);
    EXPECT_FALSE(drawn.Empty());
    EXPECT_EQ(Platform::Union(drawn, {325, 130, 325 + static_cast<std::int32_t>(width), 250}),
              (Platform::Rect{325, 130, 325 + static_cast<std::int32_t>(width), 250}));
}

TEST(TitlePictureData, GeneratorMakesTheCommittedFile)
{
    const fs::path out = fs::temp_directory_path() / ("blokaz3d-gen-" + std::to_string(getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(BLOKAZ3D_MAKE_DATA, BLOKAZ3D_MAKE_DATA, out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const char* name : {"Blokaz3D.bmp"}) {
        SCOPED_TRACE(name);
        const std::string made = ReadFile(out / name);
        EXPECT_FALSE(made.empty());
        EXPECT_TRUE(made == ReadFile(fs::path(BLOKAZ3D_DATA_DIR) / name)) << "regenerate data/ and commit it";
    }
    fs::remove_all(out);
}

TEST(Util, LittleEndianBytes)
{
    const std::pair<std::uint32_t, Util::Le4> cases[] = {
        {5370, {'\xFA', '\x14', 0, 0}},
        {0, {0, 0, 0, 0}},
        {0xFFFFFFFFu, {'\xFF', '\xFF', '\xFF', '\xFF'}},
        {0x01020304u, {4, 3, 2, 1}},
    };
    for (const auto& [card, bytes] : cases) {
        EXPECT_EQ(Util::CardToStrLe(card), bytes) << card;
        EXPECT_EQ(Util::StrLeToCard(bytes), card) << card;
    }
}

TEST(Util, CopiesStayInsideTheirArrays)
{
    EXPECT_EQ(Util::MinCard(3, 3), 3u);
    EXPECT_EQ(Util::MinCard(0, 7), 0u);
    EXPECT_EQ(Util::MinCard(9, 2), 2u);

    std::string dest(240, '.');
    const std::string source(20, 'n');
    Util::StrConcatenateEx(dest, 230, source, 20);
    EXPECT_EQ(dest.substr(220), std::string(10, '.') + std::string(10, 'n')) << "only 10 fit";
    Util::StrConcatenateEx(dest, 0, source, 3);
    EXPECT_EQ(dest.substr(0, 4), "nnn.");

    std::string small = "abcdef";
    Util::StrCpy(small, 1, std::string("XYZW"), 1, 3);
    EXPECT_EQ(small, "aYZWef");
    Util::StrCpy(small, 4, std::string("1234"), 0, 4); // Cut at the end of dest.
    EXPECT_EQ(small, "aYZW12");
}

} // namespace
