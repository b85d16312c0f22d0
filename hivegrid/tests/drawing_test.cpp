// Drawing the board: hexagons, cell centres, numbers and the status panel, checked on the picture.
#include "hivegrid_testing.h"

#include "gamekit/graph.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/picture.h"
#include "gamekit/tests/testing_pictures.h"

#include <deque>

namespace {

using namespace Hivegrid;
using namespace HivegridTesting;
using Kit::Testing::BoxOf;
using Kit::Testing::CountOf;
using Kit::Testing::Crop;
using Platform::Picture;
using Platform::Rect;

class Drawing : public GameTest {};

// Whether a 4-connected walk over pixels not of the wall colour gets from (x, y) to the picture's edge.
bool Escapes(const Picture& p, std::int32_t x, std::int32_t y, std::uint32_t wall)
{
    std::vector<bool> seen(static_cast<std::size_t>(p.width * p.height), false);
    std::deque<Kit::Point> todo{{x, y}};
    while (!todo.empty()) {
        const Kit::Point q = todo.front();
        todo.pop_front();
        if (q.x < 0 || q.y < 0 || q.x >= p.width || q.y >= p.height)
            return true;
        const auto k = static_cast<std::size_t>(q.y * p.width + q.x);
        if (seen[k] || p.At(q.x, q.y) == wall)
            continue;
        seen[k] = true;
        todo.push_back({q.x + 1, q.y});
        todo.push_back({q.x - 1, q.y});
        todo.push_back({q.x, q.y + 1});
        todo.push_back({q.x, q.y - 1});
    }
    return false;
}

TEST_F(Drawing, UnfilledHexagonIsClosed)
{
    for (const float side : {18.0f, 80.0f, 5.0f}) {
        SCOPED_TRACE(side);
        Graph::Rectangle(0, 0, 1025, 761, 0, true);
        Zeshoek(300.0f, 300.0f, side, 15, false);
        const Picture p = Crop(Kit::GraphTesting::CopyPicture(), {150, 150, 450, 450});
        EXPECT_FALSE(Escapes(p, 150, 150, YELLOW));
        const Rect box = BoxOf(p, YELLOW);
        EXPECT_EQ(box.left, 150 - static_cast<std::int32_t>(side)); // The left corner, x - side.
        EXPECT_EQ(box.Width(), 2 * static_cast<std::int32_t>(side) + 1);
    }
}

TEST_F(Drawing, CellCentresOfTheThreeLevels)
{
    struct Centre {
        char level;
        std::uint32_t i, j;
        float x, y;
    };
    const Centre centres[] = {
        {'b', 5, 5, 505.0f, 370.0f},     {'i', 7, 7, 498.0f, 370.0f},   {'p', 10, 10, 508.0f, 370.0f},
        {'p', 1, 1, 22.0f, 370.0f},      {'p', 19, 19, 994.0f, 370.0f}, {'p', 19, 1, 508.0f, 89.4077f},
        {'p', 1, 19, 508.0f, 650.5923f},
    };
    for (const Centre& c : centres) {
        SCOPED_TRACE(testing::Message() << c.level << " (" << c.i << "," << c.j << ")");
        SetLevel(c.level);
        RecordVullen();
        EXPECT_FLOAT_EQ(gCoordAr[c.i][c.j].positieX, c.x);
        EXPECT_NEAR(gCoordAr[c.i][c.j].positieY, c.y, 0.001f);
    }
}

TEST_F(Drawing, ProfessionalCornerCellSitsAtTheWindowsLeft)
{
    SetLevel('p');
    RecordVullen();
    InitialiseerSpel();
    TekenZeshoek(1, 1, false);
    const Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(BoxOf(p, YELLOW), (Rect{4, 354, 41, 386})); // Left corner x 4, right corner x 40.
    EXPECT_EQ(p.At(4, 370), YELLOW);
    EXPECT_EQ(p.At(40, 370), YELLOW);
}

const Kit::Testing::Legend DIGIT_LEGEND = {{'a', OPEN}, {'b', BLUE}, {'c', RED}, {'x', BLACK}, {'g', GREEN}};

TEST_F(Drawing, NumbersOnCoveredAndCursorCells)
{
    FixedBoard(9, {});
    gCoordAr[5][5].aantalBijen = 1;
    gCoordAr[3][3].aantalBijen = 2;
    gCoordAr[3][3].kleur = KLEUR_CURSOR;
    TekenZeshoek(5, 5, true); // Centre (505, 370): the digit covers x 502..509, y 365..372.
    TekenZeshoek(3, 3, true); // Centre (397, 370).
    const Picture p = Kit::GraphTesting::CopyPicture();
    Kit::Testing::ExpectPixels(Crop(p, {501, 364, 511, 374}), DIGIT_LEGEND,
                               {
                                   "xxxxxxxxxx",
                                   "xaaabbaaax",
                                   "xaabbbaaax",
                                   "xabbbbaaax",
                                   "xaaabbaaax",
                                   "xaaabbaaax",
                                   "xaaabbaaax",
                                   "xaabbbbaax",
                                   "xaabbbbaax",
                                   "xxxxxxxxxx",
                               });
    Kit::Testing::ExpectPixels(Crop(p, {393, 364, 403, 374}), DIGIT_LEGEND,
                               {
                                   "gggggggggg",
                                   "gaaccccaag",
                                   "gaccccccag",
                                   "gaccaaccag",
                                   "gaaaaccaag",
                                   "gaaaccaaag",
                                   "gaaccaaaag",
                                   "gaccccccag",
                                   "gaccccccag",
                                   "gggggggggg",
                               });
    // Drawn again without its number, the cell loses the digit.
    TekenZeshoek(5, 5, false);
    const Picture after = Crop(Kit::GraphTesting::CopyPicture(), {490, 355, 521, 386});
    EXPECT_EQ(CountOf(after, OPEN), 0u);
    EXPECT_EQ(CountOf(after, BLUE), 0u);
}

TEST_F(Drawing, EveryDigitHasItsColourOnTheUncoveredSquare)
{
    FixedBoard(9, {});
    const std::uint32_t colours[] = {0, BLUE, RED, 0x800080, 0x000080, 0x008080, GREY};
    for (std::uint32_t k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        gCoordAr[5][5].aantalBijen = k;
        gCoordAr[5][5].kleur = KLEUR_OPEN;
        TekenZeshoek(5, 5, true);
        const Picture square = Crop(Kit::GraphTesting::CopyPicture(), {502, 365, 510, 373});
        EXPECT_EQ(CountOf(square, OPEN) + CountOf(square, colours[k]), 64u);
        EXPECT_GT(CountOf(square, colours[k]), 10u);
    }
}

TEST_F(Drawing, StatusPanelShowsBeesLeftAndTime)
{
    FixedBoard(9, {{1, 1}, {1, 2}, {1, 3}});
    struct PanelCase {
        std::uint32_t marked, time;
        std::string_view bees, tijd;
    };
    const PanelCase cases[] = {{1, 17, "2", "17"}, {3, 0, "0", "0"}};
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.tijd);
        Graph::Rectangle(0, 0, 1025, 761, 1, true);
        BijenEnTijdTellen(c.marked, c.time);
        // The same texts drawn by the kit elsewhere are the reference.
        Graph::RawOutText(510, 550, 2, "BIJEN:      ");
        Graph::RawOutText(510, 570, 2, "TIJD:        ");
        Graph::RawOutText(570, 550, 2, c.bees);
        Graph::RawOutText(570, 570, 2, c.tijd);
        Graph::Rectangle(500, 500, 800, 650, 8, true);
        Graph::RawOutText(510, 550, 2, "BIJEN:      ");
        Graph::RawOutText(510, 570, 2, "TIJD:        ");
        Graph::RawOutText(570, 550, 2, c.bees);
        Graph::RawOutText(570, 570, 2, c.tijd);
        const Picture p = Kit::GraphTesting::CopyPicture();
        EXPECT_TRUE(Kit::SamePixels(Crop(p, {0, 0, 300, 150}), Crop(p, {500, 500, 800, 650})));
        EXPECT_EQ(BoxOf(Crop(p, {0, 0, 300, 150}), PANEL), (Rect{0, 0, 299, 149}));
    }
}

TEST_F(Drawing, BoardInPlayMatchesItsGoldenPicture)
{
    FixedBoard(
        9, {{3, 3}, {3, 4}, {7, 2}, {8, 8}, {2, 8}, {6, 6}, {1, 5}, {9, 1}, {5, 9}, {4, 1}, {9, 6}, {6, 3}});
    SpelBordTekenen();
    std::uint32_t i = 5;
    std::uint32_t j = 5;
    gCoordAr[i][j].kleur = KLEUR_CURSOR;
    TekenZeshoek(i, j, false);
    CheckVakje(i, j); // The first uncovering, with the bees already in place.
    for (char key : std::string_view("7779000123")) {
        if (key == '0' && gCoordAr[i][j].aangeklikt)
            continue;
        Beweeg(i, j, static_cast<unsigned char>(key), false);
    }
    CheckVakje(i, j);
    Beweeg(i, j, '3', false);
    const Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_GT(CountOf(p, OPEN), 0u);
    EXPECT_GT(CountOf(p, RED), 0u);
    ExpectGolden(p, "board_in_play");
}

} // namespace
