// The rules of the pit: placement, quarter turns, plane removal and the block choice.
#include "blokaz3d/Blocks.h"
#include "blokaz3d/Field.h"
#include "blokaz3d/GraphField.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using Blocks::Block;
using Blocks::BlockType;
using Field::PositionAllowed;
using Field::Twz;
using Field::Wz;

using CellSet = std::set<std::tuple<int, int, int>>;

CellSet CellsOf(const BlockType& b)
{
    CellSet cells;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            for (int z = 0; z < 4; ++z)
                if (b[x][y][z])
                    cells.insert({x, y, z});
    return cells;
}

class PitTest : public testing::Test {
protected:
    void SetUp() override { GraphField::InitField(8, 8, 12, true); }
    void TearDown() override { GraphField::DestroyField(); }

    // Fills layer z, or all but cell (0, 0) of it.
    static void FillLayer(std::uint32_t z, bool full = true)
    {
        for (std::uint32_t x = 0; x < 8; ++x)
            for (std::uint32_t y = 0; y < 8; ++y)
                GraphField::Field(x, y, z) = full || x != 0 || y != 0;
    }
    // Marks one cell of layer z, at a column that tells the layers apart.
    static void MarkLayer(std::uint32_t z) { GraphField::Field(z % 8, (z / 8) + 1, z) = true; }
    static bool Marked(std::uint32_t column, std::uint32_t z)
    {
        return GraphField::Field(column % 8, (column / 8) + 1, z);
    }
    static std::uint32_t CountLayer(std::uint32_t z)
    {
        std::uint32_t n = 0;
        for (std::uint32_t x = 0; x < 8; ++x)
            for (std::uint32_t y = 0; y < 8; ++y)
                n += GraphField::Field(x, y, z) ? 1 : 0;
        return n;
    }
};

struct PlaceCase {
    const char* what;
    std::size_t block;
    std::int32_t x0, y0, z0;
    bool allowed;
};

TEST_F(PitTest, PositionAllowedAtTheEdgesAndTheTop)
{
    const PlaceCase cases[] = {
        {"bar reaching the top layer", 0, 2, 2, 8, true},
        {"bar sticking out above the top", 0, 2, 2, 9, false},
        {"start height of every block is above the pit", 0, 2, 2, 12, false},
        {"pair with its lowest cell on the floor", 6, 2, 2, -1, true},
        {"pair below the floor", 6, 2, 2, -2, false},
        {"bar at x0 -1 with local column 0 empty", 0, -1, 2, 0, true},
        {"bar past the left wall", 0, -2, 2, 0, false},
        {"bar against the right wall", 0, 6, 2, 0, true},
        {"bar past the right wall", 0, 7, 2, 0, false},
        {"bar against the back wall", 0, 2, -1, 0, true},
        {"bar past the front wall", 0, 2, 7, 0, false},
        {"ring with its column 0 at x 0", 5, 0, 0, 0, true},
        {"ring with its column 0 outside", 5, -1, 0, 0, false},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PositionAllowed(c.x0, c.y0, c.z0, Block[c.block].Shape), c.allowed);
    }
}

TEST_F(PitTest, PositionAllowedRefusesFilledCells)
{
    GraphField::Field(3, 3, 10) = true;
    EXPECT_FALSE(PositionAllowed(2, 2, 8, Block[0].Shape)); // The bar's cell (3, 3, 10).
    EXPECT_TRUE(PositionAllowed(2, 2, 6, Block[0].Shape));  // Below it: 6 .. 9.
    EXPECT_TRUE(PositionAllowed(2, 1, 8, Block[0].Shape));  // Beside it.
}

TEST(Rotations, BarAboutXLiesAlongY)
{
    BlockType b = Block[0].Shape;
    Field::RotatieX(&b, Wz);
    EXPECT_EQ(CellsOf(b), (CellSet{{1, 0, 2}, {1, 1, 2}, {1, 2, 2}, {1, 3, 2}}));
}

// One cell pointing along an axis turns to where the direction says: Wz about x turns +y into -z,
// about y +x into -z, about z +x into -y; Twz the other way.
TEST(Rotations, DirectionsOfOneCell)
{
    struct Case {
        const char* what;
        void (*turn)(BlockType*, Field::RichtingEn);
        Field::RichtingEn richt;
        std::tuple<int, int, int> from, to;
    };
    const Case cases[] = {
        {"x Wz", Field::RotatieX, Wz, {1, 3, 1}, {1, 1, 0}},
        {"x Twz", Field::RotatieX, Twz, {1, 3, 1}, {1, 2, 3}},
        {"y Wz", Field::RotatieY, Wz, {3, 1, 1}, {1, 1, 0}},
        {"y Twz", Field::RotatieY, Twz, {3, 1, 1}, {2, 1, 3}},
        {"z Wz", Field::RotatieZ, Wz, {3, 1, 1}, {1, 0, 1}},
        {"z Twz", Field::RotatieZ, Twz, {3, 1, 1}, {2, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BlockType b{};
        b[std::get<0>(c.from)][std::get<1>(c.from)][std::get<2>(c.from)] = true;
        c.turn(&b, c.richt);
        EXPECT_EQ(CellsOf(b), CellSet{c.to});
    }
}

TEST(Rotations, FourTurnsAndATurnBackRestoreEveryBlock)
{
    void (*const turns[])(BlockType*, Field::RichtingEn) = {Field::RotatieX, Field::RotatieY,
                                                            Field::RotatieZ};
    for (std::size_t i = 0; i < Block.size(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            for (const Field::RichtingEn richt : {Wz, Twz}) {
                SCOPED_TRACE(testing::Message() << "block " << i << " axis " << axis << " richt " << richt);
                BlockType b = Block[i].Shape;
                turns[axis](&b, richt);
                EXPECT_EQ(CellsOf(b).size(), CellsOf(Block[i].Shape).size()) << "a turn loses no cube";
                turns[axis](&b, richt == Wz ? Twz : Wz);
                EXPECT_EQ(b, Block[i].Shape) << "the other direction undoes a turn";
                for (int k = 0; k < 4; ++k)
                    turns[axis](&b, richt);
                EXPECT_EQ(b, Block[i].Shape) << "four turns";
            }
}

TEST_F(PitTest, TwoFullPlanesApartWithAPartialOneBetween)
{
    for (std::uint32_t z = 0; z < 3; ++z)
        MarkLayer(z);
    FillLayer(3);
    FillLayer(4, false);
    FillLayer(5);
    for (std::uint32_t z = 6; z < 12; ++z)
        MarkLayer(z);

    EXPECT_EQ(Field::VerwijderVlakken(), 2u);
    for (std::uint32_t z = 0; z < 3; ++z)
        EXPECT_TRUE(Marked(z, z)) << "layer " << z << " below the planes stays";
    EXPECT_EQ(CountLayer(3), 63u) << "the old layer 4 ends at 3";
    for (std::uint32_t z = 6; z < 12; ++z) {
        EXPECT_TRUE(Marked(z, z - 2)) << "old layer " << z;
        EXPECT_EQ(CountLayer(z - 2), 1u) << "old layer " << z;
    }
    EXPECT_EQ(CountLayer(10), 0u);
    EXPECT_EQ(CountLayer(11), 0u);
}

TEST_F(PitTest, FullTopLayerIsCleared)
{
    MarkLayer(10);
    FillLayer(11);
    EXPECT_EQ(Field::VerwijderVlakken(), 1u);
    EXPECT_EQ(CountLayer(11), 0u);
    EXPECT_TRUE(Marked(10, 10));
}

TEST_F(PitTest, EmptyPitAndAdjacentPlanes)
{
    EXPECT_EQ(Field::VerwijderVlakken(), 0u);
    FillLayer(0);
    FillLayer(1);
    MarkLayer(2);
    EXPECT_EQ(Field::VerwijderVlakken(), 2u);
    EXPECT_TRUE(Marked(2, 0));
    EXPECT_EQ(CountLayer(1), 0u);
}

TEST(BlockChoice, ByWeight)
{
    // Block 0 takes one value more than its weight (r = 0 .. 5), block 9 one less (28, 29).
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0},  {5, 0},  {6, 1},  {10, 1}, {11, 2},
                                                             {16, 3}, {17, 4}, {18, 5}, {19, 6}, {23, 6},
                                                             {24, 7}, {25, 8}, {27, 8}, {28, 9}, {29, 9}};
    for (const auto& [r, block] : cases)
        EXPECT_EQ(Blocks::ChooseBlock(Block, r), block) << "r = " << r;
    std::uint32_t total = 0;
    for (const Blocks::BlockRc& b : Block)
        total += b.Prob;
    EXPECT_EQ(total, 30u);
}

} // namespace
