// The 16-colour picture reader on files written by the tests.
#include "StandardBitmap.h"
#include "hivegrid_testing.h"

#include "gamekit/graph.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/io.h"
#include "gamekit/platform/null_terminal_control.h"
#include "gamekit/tests/testing_pictures.h"

#include <fstream>

namespace {

using namespace HivegridTesting;
using Kit::Testing::Crop;
using Platform::Picture;
using StandardBitmap::DrawBitmapFile;
using StandardBitmap::Get_Real_Color;

class Bitmap : public GameTest {};

// A file with the 118-byte header (only width and height filled in) and the given pixel bytes.
void WriteBmp(const std::string& name, std::uint32_t width, std::uint32_t height,
              const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> bytes(118, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    bytes[18] = static_cast<std::uint8_t>(width);
    bytes[19] = static_cast<std::uint8_t>(width >> 8);
    bytes[22] = static_cast<std::uint8_t>(height);
    bytes[23] = static_cast<std::uint8_t>(height >> 8);
    bytes[28] = 4;
    bytes.insert(bytes.end(), data.begin(), data.end());
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Draws the file at (100, 200) and returns what it wrote to the console.
std::string Draw(const std::string& name, std::uint32_t& w, std::uint32_t& h)
{
    (void)NullTerminal::Output();
    DrawBitmapFile(100, 200, name, w, h);
    IO::WrStr("|"); // Marks the end of the message, which may have no line end.
    IO::WrLn();
    return NullTerminal::Output();
}

TEST_F(Bitmap, ColourTable)
{
    const std::uint32_t expected[] = {0, 1, 2, 3, 4, 5, 6, 12, 11, 13, 14, 15, 16, 17, 18, 10, 0, 0};
    for (std::uint32_t v = 0; v < 17; ++v)
        EXPECT_EQ(Get_Real_Color(v), expected[v]) << v;
    EXPECT_EQ(Get_Real_Color(1000), 0u);
}

TEST_F(Bitmap, OddWidthUsesTheHighHalfOfEachRowsLastByte)
{
    // 5 x 4: rows of 3 bytes and 1 padding byte, bottom row first. Low half of each last byte is 15.
    WriteBmp("odd.bmp", 5, 4,
             {0x12, 0x34, 0x5F, 0xEE, //
              0xF7, 0x7F, 0x7F, 0xEE, //
              0x00, 0x00, 0x9F, 0xEE, //
              0xBB, 0xBB, 0xBF, 0xEE});
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    EXPECT_EQ(Draw("odd.bmp", w, h), "|\n");
    EXPECT_EQ(w, 5u);
    EXPECT_EQ(h, 4u);
    // x from 101 to 105, y from 200 to 203; pixel value 15 is colour 10, 7 colour 12.
    Kit::Testing::ExpectPixels(Crop(Kit::GraphTesting::CopyPicture(), {100, 199, 107, 205}),
                               {{'_', BLACK},
                                {'Y', YELLOW},
                                {'R', RED},
                                {'C', CREAM},
                                {'G', GREY},
                                {'1', 0x800000},
                                {'2', 0x008000},
                                {'3', 0x808000},
                                {'4', 0x000080},
                                {'5', 0x800080}},
                               {
                                   "_______",
                                   "_YYYYY_",
                                   "_____R_",
                                   "_CGGCG_",
                                   "_12345_",
                                   "_______",
                               });
}

TEST_F(Bitmap, PaddedRowsLandUpright)
{
    // 20 x 20 with rows of 12 bytes: 10 data bytes and 2 padding bytes of value 0xFF.
    std::vector<std::uint8_t> data;
    for (std::uint32_t r = 0; r < 20; ++r) {
        const std::uint8_t v = r == 0 ? 0x99 : 0x00; // The first file row is red.
        data.insert(data.end(), 10, v);
        data.insert(data.end(), 2, 0xFF);
    }
    WriteBmp("padded.bmp", 20, 20, data);
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    EXPECT_EQ(Draw("padded.bmp", w, h), "|\n");
    const Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(Kit::Testing::BoxOf(p, RED), (Platform::Rect{101, 219, 121, 220})); // The bottom line.
    EXPECT_EQ(Kit::Testing::CountOf(p, CREAM), 0u);                               // No padding drawn.
    EXPECT_EQ(Kit::Testing::CountOf(Crop(p, {101, 200, 121, 220}), BLACK), 380u);
}

TEST_F(Bitmap, ShortFiles)
{
    struct ShortCase {
        const char* what;
        std::size_t dataBytes; // Of the 8 that a 4 x 4 picture needs.
        bool drawn;
    };
    const ShortCase cases[] = {
        {"whole", 8, true}, {"one byte short", 7, true}, {"two bytes short", 6, false}};
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.what);
        Graph::Rectangle(0, 0, 1025, 761, 0, true);
        WriteBmp("short.bmp", 4, 4, std::vector<std::uint8_t>(c.dataBytes, 0xBB));
        std::uint32_t w = 0;
        std::uint32_t h = 0;
        const std::string said = Draw("short.bmp", w, h);
        EXPECT_EQ(w, 4u);
        EXPECT_EQ(h, 4u);
        const Picture p = Kit::GraphTesting::CopyPicture();
        if (c.drawn) {
            EXPECT_EQ(said, "|\n");
            EXPECT_EQ(Kit::Testing::CountOf(p, YELLOW), c.dataBytes * 2);
        } else {
            EXPECT_EQ(said, "Bitmap file short.bmp is not a 16-colour bitmap... so cannot be drawn|\n");
            EXPECT_EQ(Kit::Testing::CountOf(p, YELLOW), 0u);
        }
    }
}

TEST_F(Bitmap, MissingFileAndEmptyPicture)
{
    std::uint32_t w = 77;
    std::uint32_t h = 88;
    EXPECT_EQ(Draw("..\\project\\nothing.bmp", w, h), "File ..\\project\\nothing.bmp does NOT exist!\n|\n");
    EXPECT_EQ(w, 77u); // Left as they were.
    EXPECT_EQ(h, 88u);
    WriteBmp("flat.bmp", 30, 0, {0xBB, 0xBB});
    WriteBmp("tiny.bmp", 0, 0, {});
    EXPECT_EQ(Draw("flat.bmp", w, h), "|\n");
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(Draw("tiny.bmp", w, h), "|\n");
    EXPECT_EQ(Kit::Testing::CountOf(Kit::GraphTesting::CopyPicture(), BLACK), 1024u * 760u);
}

TEST_F(Bitmap, GamePicturesAreFoundThroughTheBackslashedNames)
{
    struct Shown {
        const char* name;
        std::uint32_t w, h;
    };
    const Shown pictures[] = {{"..\\project\\titel.bmp", 424, 120},
                              {"..\\project\\bee4.bmp", 372, 300},
                              {"..\\project\\bee4bis.bmp", 84, 90},
                              {"..\\project\\bee4tris.bmp", 22, 20}};
    for (const Shown& s : pictures) {
        SCOPED_TRACE(s.name);
        Graph::Rectangle(0, 0, 1025, 761, 0, true);
        std::uint32_t w = 0;
        std::uint32_t h = 0;
        EXPECT_EQ(Draw(s.name, w, h), "|\n");
        EXPECT_EQ(w, s.w);
        EXPECT_EQ(h, s.h);
        // Every pixel drawn, none outside x 101..100+W, y 200..199+H.
        const Platform::Rect changed = Kit::Testing::ChangedBox(Kit::Testing::Filled(1024, 760, BLACK),
                                                                Kit::GraphTesting::CopyPicture());
        EXPECT_GE(changed.left, 101);
        EXPECT_LE(changed.right, static_cast<std::int32_t>(101 + s.w));
        EXPECT_GE(changed.top, 200);
        EXPECT_LE(changed.bottom, static_cast<std::int32_t>(200 + s.h));
    }
}

} // namespace
