// The graphics window of a match: the title picture with its loading bar, then the empty board.
#include "discdrop/discdrop.h"

#include "gamekit/graph.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/platform/null_control.h"
#include "gamekit/tests/testing_pictures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using Platform::Picture;
using Platform::Rect;

constexpr std::uint32_t BLACK = 0x000000;
constexpr std::uint32_t DARK_RED = 0x800000; // 1, the board.
constexpr std::uint32_t SKY_BLUE = 0xA6CAF0; // 9, around the title.
constexpr std::uint32_t YELLOW = 0xFFFF00;   // 15, texts and the loading bar.

// Filled pixels of the loading bar, counted along its middle row inside its frame (x 201 to 498).
int BarLength(const Picture& p)
{
    int n = 0;
    for (std::int32_t x = 201; x <= 498; ++x)
        n += p.At(x, 570) == YELLOW;
    return n;
}

bool ShowsTitle(const Picture& p)
{
    return p.width == 705 && p.height == 625 && p.At(5, 5) == SKY_BLUE;
}

TEST(Speelveld, ShowsTheTitleAndAGrowingLoadingBarThenTheEmptyBoard)
{
    alarm(30);
    NullPlatform::Reset();
    // The game's thread draws; this one only looks at the window, as the player does.
    std::thread game([] { discdrop::Speelveld(); });
    int firstSeen = -1, lastSeen = -1;
    Picture title;
    for (int i = 0; i < 2000 && lastSeen < 298; ++i) {
        const Picture shown = NullPlatform::WindowContents();
        if (ShowsTitle(shown)) {
            const int length = BarLength(shown);
            if (firstSeen < 0 && length > 0) {
                firstSeen = length;
                title = shown;
            }
            lastSeen = length;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    game.join();

    EXPECT_GT(firstSeen, 0);
    EXPECT_LT(firstSeen, 298) << "the bar was never seen growing";
    EXPECT_EQ(lastSeen, 298) << "the bar was never seen full";
    ASSERT_TRUE(ShowsTitle(title));
    EXPECT_EQ(title.At(100, 100), BLACK);
    const Rect name = Kit::Testing::BoxOf(Kit::Testing::Crop(title, {60, 60, 640, 340}), YELLOW);
    // Glyphs may leave their cell's first column empty.
    EXPECT_GE(name.left + 60, 300);
    EXPECT_LE(name.left + 60, 302);
    EXPECT_TRUE(name.top + 60 >= 280 && name.bottom + 60 <= 293) << "\"DISCDROP\" in one text row at y 280";
    EXPECT_LE(name.Width(), 8 * 6);
    const Rect authors = Kit::Testing::BoxOf(Kit::Testing::Crop(title, {60, 340, 640, 540}), YELLOW);
    EXPECT_GE(authors.left + 60, 350);
    EXPECT_LE(authors.left + 60, 352);
    EXPECT_TRUE(authors.top + 340 >= 350 && authors.bottom + 340 <= 423) << "four lines from y 350, 20 apart";

    const Picture board = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(Kit::Testing::CountOf(board, SKY_BLUE), 0u);
    for (std::int32_t row = 0; row < 6; ++row) {
        for (std::int32_t column = 0; column < 7; ++column) {
            const std::int32_t x = 100 * column + 50, y = 100 * row + 50;
            EXPECT_EQ(board.At(x + 30, y + 30), BLACK) << "hole " << column << ", " << row;
            EXPECT_EQ(board.At(x + 48, y + 48), DARK_RED);
        }
    }
    for (std::int32_t column = 0; column < 7; ++column) {
        // Each column number sits in its top hole, drawn from (100 column + 45, 45).
        const Rect label = Kit::Testing::BoxOf(
            Kit::Testing::Crop(board, {100 * column, 0, 100 * column + 100, 100}), YELLOW);
        EXPECT_FALSE(label.Empty()) << "column " << column + 1;
        EXPECT_GE(label.left, 45);
        EXPECT_LE(label.right, 51);
        EXPECT_GE(label.top, 45);
        EXPECT_LE(label.bottom, 58);
    }
    EXPECT_EQ(board.At(702, 300), BLACK) << "the board ends at x 698";
    Graph::Exit();
    alarm(0);
}

} // namespace
