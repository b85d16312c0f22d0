// The score board: glyph positions, the information field and its block sizes.
#include "blokaz3d/Score.h"
#include "blokaz3d/tests/screen.h"
#include "gamekit/graph.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/picture.h"
#include "gamekit/tests/testing_pictures.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

namespace {

using Kit::Testing::BoxOf;
using Screen::Rgb;

// The digits' rows as the board's font gives them, 7 bits each, leftmost column 0x40.
const std::map<char, std::array<std::uint8_t, 14>> DIGITS = {
    {'0', {0x1C, 0x22, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x22, 0x1C}},
    {'1', {0x08, 0x08, 0x38, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x3E}},
    {'2', {0x1C, 0x22, 0x41, 0x41, 0x41, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x40, 0x40, 0x7F}},
    {'3', {0x1C, 0x22, 0x41, 0x01, 0x01, 0x02, 0x1C, 0x02, 0x01, 0x01, 0x41, 0x41, 0x22, 0x1C}},
    {'4', {0x02, 0x06, 0x06, 0x0A, 0x12, 0x12, 0x22, 0x22, 0x42, 0x42, 0x7F, 0x02, 0x02, 0x02}},
    {'5', {0x3F, 0x20, 0x20, 0x40, 0x40, 0x40, 0x3C, 0x02, 0x01, 0x01, 0x01, 0x41, 0x22, 0x1C}},
};

using Board = Screen::WindowTest;

// Every pixel of the field (x0, y0 a plot origin) against the digits of text, 8 pixels apart.
void ExpectDigits(const Platform::Picture& p, std::int32_t x0, std::int32_t y0, const std::string& text)
{
    for (std::int32_t y = y0 - 1; y <= y0 + 16; ++y)
        for (std::int32_t x = x0 - 2; x < x0 + 8 * static_cast<std::int32_t>(text.size()) + 8; ++x) {
            const std::int32_t k = (x - x0 - 1) / 8;
            const std::int32_t col = (x - x0 - 1) % 8;
            const std::int32_t row = y - y0 - 1;
            bool set = false;
            if (x > x0 && k < static_cast<std::int32_t>(text.size()) && col < 7 && row >= 0 && row < 14)
                set = (DIGITS.at(text[static_cast<std::size_t>(k)])[static_cast<std::size_t>(row)] >>
                       (6 - col)) &
                      1;
            ASSERT_EQ(p.At(x, y) == Rgb(2), set) << "text " << text << " at (" << x << ", " << y << ")";
        }
}

TEST_F(Board, NumbersStandWhereTheFieldsSay)
{
    struct Case {
        Score::AktieEn field;
        std::uint32_t value;
        std::int32_t x0, y0;
        std::string text;
    };
    const Case cases[] = {
        {Score::SCORE_ACT, 12345, 720, 178, "12345"},
        {Score::SCORE_ACT, 0, 720, 178, "0"},
        {Score::CUBES_PLAYED_ACT, 310, 720, 228, "310"},
        {Score::HIGH_SCORE_ACT, 1050, 720, 329, "1050"},
    };
    Score::InitScoreBord();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Score::ScoreBord(c.field, "ignored", 99999999); // Something to clear first.
        Score::ScoreBord(c.field, "ignored", c.value);
        ExpectDigits(Kit::GraphTesting::CopyPicture(), c.x0, c.y0, c.text);
    }
}

TEST_F(Board, InformationFieldBlockSizeFollowsTheLength)
{
    // Texts of H, whose glyph fills all 14 rows and columns 1 and 7.
    const std::pair<std::size_t, std::int32_t> cases[] = {{1, 4},  {7, 4},  {8, 3}, {9, 3},
                                                          {10, 2}, {13, 2}, {14, 1}};
    for (const auto& [length, size] : cases) {
        SCOPED_TRACE(testing::Message() << length << " characters");
        Graph::Rectangle(0, 0, 950, 550, 0, true); // Long texts run past the field's clear area.
        Score::InitScoreBord();
        Score::ScoreBord(Score::GAME_INFO_ACT, std::string(length, 'H'), 0);
        const Platform::Rect box = BoxOf(Kit::GraphTesting::CopyPicture(), Rgb(5));
        // Blocks are filled squares one pixel short of their size; size 1 plots start one row lower.
        const std::int32_t cell = size == 1 ? 1 : size - 1;
        EXPECT_EQ(box.left, 700 + size);
        EXPECT_EQ(box.top, size == 1 ? 251 : 250);
        EXPECT_EQ(box.Height(), 13 * size + cell);
        EXPECT_EQ(box.Width(), static_cast<std::int32_t>(length - 1) * 8 * size + 6 * size + cell);
    }
}

TEST_F(Board, HighScoreNoticeLeavesACellForTheSpaceAndClearsAway)
{
    Score::InitScoreBord();
    const Platform::Picture board = Kit::GraphTesting::CopyPicture();
    Score::ScoreBord(Score::GAME_INFO_ACT, "HIGH SCORE", 0);
    const Platform::Picture notice = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(BoxOf(Kit::Testing::Crop(notice, {700 + 4 * 16, 250, 700 + 5 * 16, 306}), Rgb(5)),
              Platform::Rect{})
        << "the fifth character cell is empty";
    EXPECT_FALSE(BoxOf(Kit::Testing::Crop(notice, {700 + 3 * 16, 250, 700 + 4 * 16, 306}), Rgb(5)).Empty());
    EXPECT_FALSE(BoxOf(Kit::Testing::Crop(notice, {700 + 5 * 16, 250, 700 + 6 * 16, 306}), Rgb(5)).Empty());

    Score::ScoreBord(Score::GAME_INFO_ACT, "", 0);
    EXPECT_TRUE(Kit::SamePixels(Kit::GraphTesting::CopyPicture(), board)) << "an empty text only clears";

    Score::ScoreBord(Score::GAME_INFO_ACT, "PAUSED", 0);
    const Platform::Picture paused = Kit::GraphTesting::CopyPicture();
    Graph::Rectangle(0, 0, 950, 550, 0, true);
    Score::InitScoreBord();
    Score::ScoreBord(Score::GAME_INFO_ACT, "PAUSED", 0);
    EXPECT_TRUE(Kit::SamePixels(Kit::GraphTesting::CopyPicture(), paused)) << "PAUSED on a clean field";
}

TEST(Digits, MaakCijfersAndTelChar)
{
    const std::pair<std::uint32_t, std::string> cases[] = {{0, "0"},
                                                           {7, "7"},
                                                           {10, "10"},
                                                           {12345, "12345"},
                                                           {99999999, "99999999"},
                                                           {4294967295u, "4294967295"}};
    for (const auto& [value, text] : cases) {
        Score::StringAr cijfers{};
        std::uint32_t aantal = 0;
        Score::MaakCijfers(value, cijfers, aantal);
        EXPECT_EQ(std::string(cijfers.data(), aantal), text);
    }
    std::uint32_t n = 99;
    Score::TelChar(std::string_view("PAUSED\0XY", 9), n);
    EXPECT_EQ(n, 6u);
    Score::TelChar("", n);
    EXPECT_EQ(n, 0u);
}

} // namespace
