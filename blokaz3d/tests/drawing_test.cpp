// The perspective drawing of the pit and the two help views, on the headless window.
#include "blokaz3d/Blocks.h"
#include "blokaz3d/GraphField.h"
#include "blokaz3d/GraphFieldHelp.h"
#include "blokaz3d/Score.h"
#include "blokaz3d/tests/screen.h"
#include "gamekit/graph.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/picture.h"
#include "gamekit/tests/testing_pictures.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

namespace {

using Blocks::Block;
using GraphField::CalcXCoord;
using GraphField::CalcYCoord;
using Screen::Rgb;

using Column = std::pair<std::uint32_t, std::uint32_t>;

// Rounds of random pits for the comparison below. ThreadSanitizer makes every drawing command's
// handoff to the drawing thread some twenty times slower, and more beside other tests on two cores;
// there one round still draws every pit shape and filling under its checks, and the other builds
// compare the pixels of all ten.
#ifdef __SANITIZE_THREAD__
constexpr int RANDOM_PIT_ROUNDS = 1;
#else
constexpr int RANDOM_PIT_ROUNDS = 10;
#endif

std::int32_t X(std::uint32_t x, std::uint32_t z)
{
    return static_cast<std::int32_t>(CalcXCoord(x, z));
}

std::int32_t Y(std::uint32_t y, std::uint32_t z)
{
    return static_cast<std::int32_t>(CalcYCoord(y, z));
}

class PitDrawing : public Screen::WindowTest {
protected:
    void SetUp() override
    {
        Screen::WindowTest::SetUp();
        GraphField::InitField(8, 8, 12, true);
    }
    void TearDown() override
    {
        GraphField::DestroyField();
        Screen::WindowTest::TearDown();
    }
};

TEST(Projection, RimAndFloorSquares)
{
    GraphField::InitField(8, 8, 12, true);
    const struct {
        std::uint32_t a, z, expected;
    } cases[] = {{0, 12, 10}, {8, 12, 510}, {0, 0, 179}, {8, 0, 340}, {4, 0, 260}, {4, 12, 260}};
    for (const auto& c : cases) {
        EXPECT_EQ(CalcXCoord(c.a, c.z), c.expected) << "x " << c.a << " at z " << c.z;
        EXPECT_EQ(CalcYCoord(c.a, c.z), c.expected) << "y " << c.a << " at z " << c.z;
    }
    // Each layer deeper is smaller: the squares nest.
    for (std::uint32_t z = 0; z < 12; ++z) {
        EXPECT_GT(CalcXCoord(0, z), CalcXCoord(0, z + 1)) << z;
        EXPECT_LT(CalcXCoord(8, z), CalcXCoord(8, z + 1)) << z;
    }
    GraphField::DestroyField();
}

TEST(FillOrder, OutsideInOverEveryColumn)
{
    GraphField::InitField(8, 8, 12, true);
    const auto& order = GraphField::gFillOrder;
    ASSERT_EQ(order.size(), 64u);
    std::set<Column> seen;
    for (const auto& c : order)
        seen.insert({c.x, c.y});
    EXPECT_EQ(seen.size(), 64u) << "every column once";
    std::set<Column> first, last;
    for (std::size_t i = 0; i < 4; ++i) {
        first.insert({order[i].x, order[i].y});
        last.insert({order[60 + i].x, order[60 + i].y});
    }
    EXPECT_EQ(first, (std::set<Column>{{0, 0}, {0, 7}, {7, 0}, {7, 7}}));
    EXPECT_EQ(last, (std::set<Column>{{3, 3}, {3, 4}, {4, 3}, {4, 4}}));
    const auto distance = [](const GraphField::ColumnType& c) {
        return (2.0 * c.x - 7) * (2.0 * c.x - 7) + (2.0 * c.y - 7) * (2.0 * c.y - 7);
    };
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_GE(distance(order[i - 1]), distance(order[i])) << "position " << i;
    GraphField::DestroyField();
}

TEST_F(PitDrawing, GridWithAndWithoutSubGrid)
{
    struct Point {
        const char* what;
        std::int32_t x, y;
        bool withSubGrid, withoutSubGrid;
    };
    const Point points[] = {
        {"rim", (X(0, 12) + X(1, 12)) / 2, Y(0, 12), true, true},
        {"floor rectangle", (X(0, 0) + X(1, 0)) / 2, Y(0, 0), true, true},
        {"corner edge", 100, 100, true, true},
        {"far corner edge", 420, 420, true, true},
        {"square of layer 6", (X(0, 6) + X(1, 6)) / 2, Y(0, 6), true, false},
        {"floor line x = 4", X(4, 0), (Y(2, 0) + Y(3, 0)) / 2, true, false},
        {"floor line y = 5", (X(2, 0) + X(3, 0)) / 2, Y(5, 0), true, false},
        {"wall line x = 4 on y = 0", X(4, 0), (Y(0, 7) + Y(0, 8)) / 2, true, false},
        {"inside a floor cell", (X(2, 0) + X(3, 0)) / 2, (Y(2, 0) + Y(3, 0)) / 2, false, false},
    };
    for (const bool sub : {true, false}) {
        GraphField::gSubGrid = sub;
        Graph::Rectangle(0, 0, 950, 550, 0, true);
        GraphField::DrawGrid();
        const Platform::Picture p = Kit::GraphTesting::CopyPicture();
        for (const Point& pt : points) {
            SCOPED_TRACE(testing::Message() << pt.what << (sub ? " with" : " without") << " the sub-grid");
            EXPECT_EQ(p.At(pt.x, pt.y) == Rgb(7), sub ? pt.withSubGrid : pt.withoutSubGrid);
        }
        EXPECT_TRUE(Platform::Intersect(Kit::Testing::BoxOf(p, Rgb(7)), {0, 0, 950, 550}) ==
                    (Platform::Rect{10, 10, 511, 511}));
    }
}

// The centre of the top face of cube (x, y, z).
std::uint32_t TopColour(const Platform::Picture& p, std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return p.At((X(x, z + 1) + X(x + 1, z + 1)) / 2, (Y(y, z + 1) + Y(y + 1, z + 1)) / 2);
}

TEST_F(PitDrawing, RestoringThePitAfterAMoveIsExact)
{
    GraphField::AddShape(-1, -1, -1, Block[1].Shape); // Cubes in layers 0 and 1 of the corner.
    GraphField::AddShape(3, 3, -1, Block[6].Shape);
    GraphField::DrawField(true);
    const Platform::Picture pit = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(TopColour(pit, 1, 1, 1), Rgb(2)) << "layer 1 in colour 2";
    EXPECT_EQ(TopColour(pit, 4, 4, 1), Rgb(2));

    GraphField::DrawShape(2, 2, 5, Block[0].Shape);
    const Platform::Picture moved = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(TopColour(moved, 3, 3, 8), Rgb(13)) << "the falling block's top";
    const Platform::Rect changed = Kit::Testing::ChangedBox(pit, moved);
    EXPECT_FALSE(changed.Empty());
    EXPECT_GE(changed.left, 10);
    EXPECT_LE(changed.right, 511);

    GraphField::DrawField(false);
    EXPECT_TRUE(Kit::SamePixels(Kit::GraphTesting::CopyPicture(), pit))
        << "the pit comes back pixel for pixel";
}

TEST_F(PitDrawing, FirstRestoreWithoutAStoredPictureRendersThePit)
{
    GraphField::AddShape(2, 2, 0, Block[7].Shape);
    ASSERT_EQ(GraphField::bmp, 0u);
    GraphField::DrawField(false);
    const Platform::Picture first = Kit::GraphTesting::CopyPicture();
    EXPECT_NE(GraphField::bmp, 0u);
    Graph::Rectangle(0, 0, 950, 550, 0, true);
    GraphField::DrawField(true);
    EXPECT_TRUE(Kit::SamePixels(Kit::GraphTesting::CopyPicture(), first));
    EXPECT_EQ(TopColour(first, 2, 3, 0), Rgb(1)) << "layer 0 in colour 1";
}

TEST_F(PitDrawing, HelpViewsShowTheBlockOnly)
{
    struct Case {
        const char* what;
        std::size_t block;
        std::int32_t x0, y0, z0;
        std::set<Column> side, top; // Cells (column, row) of each view.
    };
    const Case cases[] = {
        {"upright bar at the top", 0, 2, 2, 8, {{3, 0}, {3, 1}, {3, 2}, {3, 3}}, {{3, 3}}},
        {"bar against the left wall", 0, -1, 4, 0, {{0, 8}, {0, 9}, {0, 10}, {0, 11}}, {{0, 5}}},
        {"corner", 2, 5, 0, 3, {{6, 7}, {6, 6}, {7, 7}}, {{6, 1}, {6, 2}, {7, 1}}},
    };
    GraphField::Field(0, 0, 0) = true; // Fixed cubes are not shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphFieldHelp::DrawSideView(c.x0, c.y0, c.z0, Block[c.block].Shape);
        GraphFieldHelp::DrawTopView(c.x0, c.y0, c.z0, Block[c.block].Shape);
        const Platform::Picture p = Kit::GraphTesting::CopyPicture();
        for (std::uint32_t i = 0; i < 8; ++i) {
            for (std::uint32_t j = 0; j < 12; ++j)
                EXPECT_EQ(p.At(520 + 20 * i + 10, 100 + 20 * j + 10) == Rgb(13), c.side.count({i, j}) == 1)
                    << "side view cell " << i << ", " << j;
            for (std::uint32_t j = 0; j < 8; ++j)
                EXPECT_EQ(p.At(520 + 20 * i + 10, 350 + 20 * j + 10) == Rgb(13), c.top.count({i, j}) == 1)
                    << "top view cell " << i << ", " << j;
        }
        // Grid lines every 20 pixels, a filled cell between them.
        EXPECT_EQ(p.At(520, 150), Rgb(7));
        EXPECT_EQ(p.At(680, 150), Rgb(7));
        EXPECT_EQ(p.At(600, 340), Rgb(7));
        EXPECT_EQ(p.At(530, 510), Rgb(7));
    }
}

// A cube painted over by later ones is left out. Each picture must equal the one with every cube
// drawn, over pits of several shapes (odd sizes have a middle column) filled in several ways.
TEST_F(PitDrawing, LeavingOutHiddenCubesChangesNoPixel)
{
    struct Pit {
        std::uint32_t x, y, z;
    };
    const Pit pits[] = {{8, 8, 12}, {5, 5, 10}, {3, 7, 6}, {1, 1, 4}};
    const double densities[] = {0.3, 0.7, 0.9, 1.0};
    std::mt19937 random(3);
    const auto drawEveryCube = [](Bitmap::ColorEn line, const auto& colour, const auto& filled) {
        for (std::uint32_t z = 0; z < GraphField::gDim.z; ++z)
            for (const auto& c : GraphField::gFillOrder)
                if (filled(c.x, c.y, z))
                    GraphField::DrawBlock(c.x, c.y, z, colour(z), line);
    };
    for (int round = 0; round < RANDOM_PIT_ROUNDS; ++round)
        for (const Pit& pit : pits)
            for (const double density : densities) {
                SCOPED_TRACE(testing::Message()
                             << pit.x << " x " << pit.y << " x " << pit.z << " pit, filled " << density);
                GraphField::InitField(pit.x, pit.y, pit.z, true);
                std::bernoulli_distribution cube(density);
                for (auto& cell : GraphField::Field.cells)
                    cell = cube(random);
                const auto inField = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
                    return GraphField::Field(x, y, z) != 0;
                };
                const auto layerColour = [](std::uint32_t z) { return static_cast<Bitmap::ColorEn>(z + 1); };
                GraphField::ClearField();
                GraphField::DrawGrid();
                drawEveryCube(Bitmap::BLACK, layerColour, inField);
                const Platform::Picture everyCube = Kit::GraphTesting::CopyPicture();
                GraphField::DrawField(true);
                ASSERT_TRUE(Kit::SamePixels(Kit::GraphTesting::CopyPicture(), everyCube)) << "the pit";

                // The falling block over the pit, partly out of it at the top and at the sides.
                Blocks::BlockType shape{};
                for (auto& plane : shape)
                    for (auto& column : plane)
                        for (auto& cell : column)
                            cell = cube(random);
                const std::int32_t x0 = static_cast<std::int32_t>(random() % (pit.x + 3)) - 2;
                const std::int32_t y0 = static_cast<std::int32_t>(random() % (pit.y + 3)) - 2;
                const std::int32_t z0 = static_cast<std::int32_t>(random() % (pit.z + 1)) - 1;
                const auto inShape = [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
                    const std::int64_t lx = std::int64_t{x} - x0, ly = std::int64_t{y} - y0,
                                       lz = std::int64_t{z} - z0;
                    return lx >= 0 && lx < 4 && ly >= 0 && ly < 4 && lz >= 0 && lz < 4 && shape[lx][ly][lz];
                };
                drawEveryCube(
                    Bitmap::BRIGHTWHITE, [](std::uint32_t) { return Bitmap::LIGHTRED; }, inShape);
                const Platform::Picture everyBlockCube = Kit::GraphTesting::CopyPicture();
                GraphField::DrawField(false);
                GraphField::DrawShape(x0, y0, z0, shape);
                ASSERT_TRUE(Kit::SamePixels(Kit::GraphTesting::CopyPicture(), everyBlockCube))
                    << "the block at " << x0 << ", " << y0 << ", " << z0;
            }
}

// The game screen as the game draws it during play, compared whole with its reference picture.
TEST_F(PitDrawing, GameScreen)
{
    Graph::Rectangle(0, 0, 950, 550, 0, true);
    GraphField::AddShape(-1, -1, -1, Block[1].Shape);
    GraphField::AddShape(5, -1, 0, Block[7].Shape);
    GraphField::AddShape(1, 4, 0, Block[5].Shape);
    GraphField::AddShape(4, 4, 0, Block[4].Shape);
    GraphField::DrawField(true);
    Score::InitScoreBord();
    Score::ScoreBord(Score::HIGH_SCORE_ACT, "", 1050);
    GraphField::DrawField(false);
    GraphField::DrawShape(2, 2, 6, Block[9].Shape);
    GraphFieldHelp::DrawSideView(2, 2, 6, Block[9].Shape);
    GraphFieldHelp::DrawTopView(2, 2, 6, Block[9].Shape);
    Score::ScoreBord(Score::SCORE_ACT, "", 40);
    Score::ScoreBord(Score::CUBES_PLAYED_ACT, "", 4);
    Screen::ExpectGolden(Kit::GraphTesting::CopyPicture(), "game_screen");
}

} // namespace
