// The plane raid's pictures: planes drawn cell by cell once and blitted from their capture, the
// bomb, the explosion's black box, the colour mappings and whole screens against golden pictures.
#include "game_fixture.h"

#include "gamekit/graph.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/keyevent.h"
#include "gamekit/internal/picture.h"
#include "gamekit/tests/testing_pictures.h"

#include <gtest/gtest.h>

namespace {

using namespace Skyraid;
using SkyraidTesting::ConsoleText;
using SkyraidTesting::CropAt;
using SkyraidTesting::Picture;
using SkyraidTesting::Rgb;

using Sprites = SkyraidTesting::Game;

// Commands the drawing thread carries out for what draw() posts, beyond what a bare picture copy costs.
template <typename Draw> std::uint64_t CommandsFor(Draw draw)
{
    (void)Picture();
    const std::uint64_t c0 = Kit::GraphTesting::CommandsDrawn();
    (void)Picture();
    const std::uint64_t copyCost = Kit::GraphTesting::CommandsDrawn() - c0;
    const std::uint64_t c1 = Kit::GraphTesting::CommandsDrawn();
    draw();
    (void)Picture();
    return Kit::GraphTesting::CommandsDrawn() - c1 - copyCost;
}

template <std::size_t R, std::size_t C>
void ExpectCells(const Platform::Picture& p, const Sprite<R, C>& sprite, std::int32_t left, std::int32_t top)
{
    for (std::size_t i = 0; i < R; ++i)
        for (std::size_t j = 0; j < C; ++j)
            ASSERT_EQ(p.At(left + static_cast<std::int32_t>(j), top + static_cast<std::int32_t>(i)),
                      Rgb(ColourOf(sprite[i][j])))
                << "cell row " << i + 1 << " column " << j + 1;
}

TEST_F(Sprites, PlaneIsDrawnCellByCellOnceThenBlittedOnePixelIn)
{
    VliegtuigRc a{100, 100, 10, false, 0};
    const std::uint64_t first = CommandsFor([&] { TekenVliegtuig(a, bitvliegtuig); });
    EXPECT_GE(first, 64u * 22u);
    ASSERT_TRUE(a.gesaved);
    ASSERT_NE(a.bitmapid, 0u);
    const Platform::Picture drawn = Picture();
    // Cell (column j, row i) is the pixel (x1 + j, y1 + i - 1).
    ExpectCells(drawn, bitvliegtuig, 101, 100);

    Graph::Rectangle(90, 90, 200, 140, 0, true);
    a.y1 = 300;
    EXPECT_EQ(CommandsFor([&] { TekenVliegtuig(a, bitvliegtuig); }), 1u);
    const Platform::Picture blitted = Picture();
    // The capture starts one pixel right and down of the corner and is put back there.
    EXPECT_TRUE(Kit::SamePixels(CropAt(blitted, 101, 301, 65, 23), CropAt(drawn, 101, 101, 65, 23)));
    // Nothing lands outside the capture's place; the top row of cells is not in the capture.
    const Platform::Rect box =
        Kit::Testing::ChangedBox(Kit::Testing::Filled(blitted.width, blitted.height, 0), blitted);
    EXPECT_GE(box.left, 101);
    EXPECT_EQ(box.top, 301);
    EXPECT_LE(box.right, 101 + 65);
    EXPECT_LE(box.bottom, 301 + 23);
}

TEST_F(Sprites, EnemyRecordsCaptureTheirOwnImagesAndEraseTheirBox)
{
    VijandRc one{300, 100, true, false, 0};
    VijandRc two{300, 200, true, false, 0};
    DrawBitEnemy(bitvijand, one, true);
    DrawBitEnemy(bitvijand, two, true);
    ExpectCells(Picture(), bitvijand, 301, 200);
    EXPECT_TRUE(one.gesaved && two.gesaved);
    EXPECT_NE(one.bitmapid, two.bitmapid);

    Graph::Rectangle(250, 50, 450, 250, 7, true);
    DrawBitEnemy(bitvijand, one, false);
    const Platform::Picture p = Picture();
    EXPECT_EQ(Kit::Testing::BoxOf(CropAt(p, 250, 50, 199, 199), Rgb(0)), (Platform::Rect{50, 50, 114, 74}));
    EXPECT_EQ(Kit::Testing::CountOf(CropAt(p, 250, 50, 199, 199), Rgb(0)), 64u * 24u);
}

TEST_F(Sprites, ExplosionLeavesABlackBox)
{
    Graph::Rectangle(150, 150, 320, 320, 7, true);
    std::uint32_t x = 180, y = 190;
    TekenExplosie(bitexplosie, x, y);
    const Platform::Picture p = Picture();
    EXPECT_EQ(Kit::Testing::BoxOf(CropAt(p, 150, 150, 169, 169), Rgb(0)), (Platform::Rect{30, 40, 94, 74}));
    EXPECT_EQ(Kit::Testing::CountOf(CropAt(p, 150, 150, 169, 169), Rgb(0)), 64u * 34u);
    EXPECT_EQ(ConsoleText(), "explosie");
}

TEST_F(Sprites, BombIsDrawnPointByPoint)
{
    Graph::Rectangle(150, 150, 260, 260, 7, true);
    TekenBom(200, 210, gBomb);
    const Platform::Picture p = Picture();
    ExpectCells(p, gBomb, 201, 211);
    EXPECT_EQ(p.At(200, 215), Rgb(7));
    EXPECT_EQ(p.At(220, 210), Rgb(7));
}

TEST_F(Sprites, MappingsFollowTheLastSetUp)
{
    struct Case {
        const char* what;
        void (*setUp)();
        char letter;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"play: a", CreateFriendlyBitmap, 'a', 0},
        {"play: c", Bomb, 'c', 2},
        {"play: i", CreateBitExplosie, 'i', 8},
        {"play: p", CreateFriendlyBitmap, 'p', 15},
        {"play: q", CreateFriendlyBitmap, 'q', 0},
        {"play: z", Bomb, 'z', 0},
        {"title: c", TekenTitel, 'c', 8},
        {"title: i", TekenTitel, 'i', 2},
        {"title: d", TekenTitel, 'd', 3},
        {"title: z", TekenTitel, 'z', 0},
        {"enemy set-up keeps the title's", CreateEnemyBitmap, 'c', 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        EXPECT_EQ(ColourOf(c.letter), c.colour);
    }
    EXPECT_EQ(ColourOf('A'), 0u);
    EXPECT_EQ(ColourOf('{'), 0u);
}

TEST_F(Sprites, ChoiceScreenMatchesItsGoldenPicture)
{
    Kies();
    SkyraidTesting::ExpectGolden(Picture(), "choice");
}

TEST_F(Sprites, MissionMatchesItsGoldenPicture)
{
    SetLevel('n');
    MissionStart();
    // Fly a while with two shots and a bomb, so that enemies, bullets and the bomb are all on screen.
    for (int frame = 1; frame <= 60; ++frame) {
        if (frame == 30 || frame == 44)
            Kit::Console::Push(Kit::MakeKeyEvent(Platform::VirtualKey::Space, 57, ' '));
        if (frame == 50)
            Kit::Console::Push(Kit::MakeKeyEvent(Platform::VirtualKey::Other, 11, '0'));
        MissionFrame();
    }
    ASSERT_FALSE(Skyraid::exit);
    ASSERT_GE(aantal, 2u);
    ASSERT_TRUE(bom1.levend);
    SkyraidTesting::ExpectGolden(Picture(), "mission");
}

} // namespace
