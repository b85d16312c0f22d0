// The graph module in the first build (drawing thread and handoff), on the headless platform.
#include "gamekit/graph.h"

#include "gamekit/internal/console.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/picture.h"
#include "gamekit/platform/null_control.h"
#include "gamekit/tests/testing_pictures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Kit::Testing::BoxOf;
using Kit::Testing::CountOf;
using Platform::Picture;

constexpr std::uint32_t BLACK = 0x000000;
constexpr std::uint32_t DARK_RED = 0x800000;  // Default palette 1.
constexpr std::uint32_t DARK_BLUE = 0x000080; // Default palette 4.
constexpr std::uint32_t RED = 0xFF0000;       // Default palette 13.
constexpr std::uint32_t YELLOW = 0xFFFF00;    // Default palette 15.
constexpr std::uint32_t WHITE = 0xFFFFFF;     // Default palette 19.

class GraphTest : public testing::Test {
protected:
    void SetUp() override
    {
        NullPlatform::Reset();
        ASSERT_TRUE(Graph::Init(0, 0, 64, 48));
    }
    void TearDown() override { Graph::Exit(); }
};

// Resets what the tests without the fixture change, so the binary also runs as one process.
struct Cleanup {
    ~Cleanup()
    {
        Graph::Exit();
        Kit::GraphTesting::SetDisplayBits(32);
    }
};

// The columns of one row that have the colour.
std::vector<std::int32_t> ColumnsOf(const Picture& p, std::int32_t y, std::uint32_t colour)
{
    std::vector<std::int32_t> xs;
    for (std::int32_t x = 0; x < p.width; ++x)
        if (p.At(x, y) == colour)
            xs.push_back(x);
    return xs;
}

bool WindowShowsPicture()
{
    const Picture expected = Kit::GraphTesting::CopyPicture();
    for (int i = 0; i < 200; ++i) {
        if (Kit::SamePixels(NullPlatform::WindowContents(), expected))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(GraphTest, InitSetsTheDrawingAreaAndTextGrid)
{
    EXPECT_EQ(Graph::Width, 64);
    EXPECT_EQ(Graph::Depth, 48);
    EXPECT_EQ(Graph::Columns, 64 / 6);
    EXPECT_EQ(Graph::Rows, (48 - 2) / 13);
    EXPECT_EQ(Graph::NumPColor, 1u);
    const Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(p.width, 64);
    EXPECT_EQ(p.height, 48);
    EXPECT_EQ(CountOf(p, BLACK), 64u * 48u);
}

TEST_F(GraphTest, WindowOpensAsAskedAndStaysOnTop)
{
    const NullPlatform::WindowInfo window = NullPlatform::Window();
    EXPECT_TRUE(window.open);
    EXPECT_EQ(window.width, 64);
    EXPECT_EQ(window.height, 48);
    EXPECT_TRUE(window.topmost);
}

TEST_F(GraphTest, SecondInitFailsWithItsMessage)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Graph::Init(0, 0, 100, 100));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Graph window was already created\n");
    EXPECT_EQ(Graph::Width, 64); // Nothing changed.
}

TEST_F(GraphTest, LineLeavesOutItsEndPoint)
{
    Graph::Line(0, 0, 10, 0, 13);
    Graph::Line(5, 5, 5, 5, 13); // Equal ends: nothing.
    const Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(ColumnsOf(p, 0, RED), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(p.At(5, 5), BLACK);
}

TEST_F(GraphTest, FilledRectangleCoversOnePixelLessThanItsOutline)
{
    Graph::Rectangle(0, 0, 10, 10, 13, true);
    Graph::Rectangle(20, 20, 30, 30, 15, false);
    const Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(BoxOf(p, RED), (Platform::Rect{0, 0, 9, 9}));
    EXPECT_EQ(CountOf(p, RED), 81u);
    EXPECT_EQ(BoxOf(p, YELLOW), (Platform::Rect{20, 20, 30, 30}));
    EXPECT_EQ(CountOf(p, YELLOW), 36u); // A 10 x 10 frame.
}

TEST_F(GraphTest, PolygonCountsOutsideTheLimitsDrawNothing)
{
    std::vector<std::int32_t> px(120), py(120);
    for (std::size_t i = 0; i < px.size(); ++i) {
        px[i] = static_cast<std::int32_t>(i % 2 == 0 ? 5 : 40);
        py[i] = static_cast<std::int32_t>(i % 4 < 2 ? 5 : 40);
    }
    const std::vector<std::int32_t> shortY(3, 5);
    Graph::Polygon(0, px, py, 13, true);
    Graph::Polygon(101, px, py, 13, true);
    Graph::Polygon(4, px, shortY, 13, true); // More points than one of the arrays.
    Graph::Polygon(1, px, py, 13, true);     // Degenerate: nothing visible.
    EXPECT_EQ(CountOf(Kit::GraphTesting::CopyPicture(), RED), 0u);
    Graph::Polygon(100, px, py, 13, false);
    EXPECT_GT(CountOf(Kit::GraphTesting::CopyPicture(), RED), 0u);
}

TEST_F(GraphTest, UnfilledPolygonIsAnOpenPolyline)
{
    const std::int32_t px[] = {10, 30, 30, 10};
    const std::int32_t py[] = {10, 10, 30, 30};
    Graph::Polygon(4, px, py, 15, false);
    const Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(p.At(20, 10), YELLOW); // Top side.
    EXPECT_EQ(p.At(30, 20), YELLOW); // Right side.
    EXPECT_EQ(p.At(20, 30), YELLOW); // Bottom side.
    EXPECT_EQ(p.At(10, 20), BLACK);  // No closing side.
}

TEST_F(GraphTest, FilledPolygonUsesTheEvenOddRule)
{
    // Two nested squares in one path: the inner one is a hole.
    const std::int32_t px[] = {0, 40, 40, 0, 0, 10, 30, 30, 10, 10};
    const std::int32_t py[] = {0, 0, 40, 40, 0, 10, 10, 30, 30, 10};
    Graph::Polygon(10, px, py, 13, true);
    const Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(p.At(5, 5), RED);
    EXPECT_EQ(p.At(20, 20), BLACK);
    EXPECT_EQ(p.At(35, 35), RED);
}

TEST_F(GraphTest, StoredImageIsTwoLargerAndRestoresExactly)
{
    for (std::int32_t i = 0; i < 40; i += 3)
        Graph::Line(i, 0, 40 - i, 40, static_cast<std::uint32_t>(i % 19 + 1));
    const Picture before = Kit::GraphTesting::CopyPicture();

    Graph::Image image = 0;
    Graph::GetImage(10, 10, 19, 19, image);
    ASSERT_NE(image, 0u);
    Graph::Rectangle(0, 0, 64, 48, 19, true);
    Graph::PutImage(10, 10, image, Graph::_GPSET);
    const Picture after = Kit::GraphTesting::CopyPicture();
    for (std::int32_t y = 0; y < 48; ++y)
        for (std::int32_t x = 0; x < 64; ++x) {
            const bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 20; // 11 x 11.
            ASSERT_EQ(after.At(x, y), inside ? before.At(x, y) : (x < 63 && y < 47 ? WHITE : BLACK))
                << "at " << x << ", " << y;
        }
    EXPECT_EQ(Kit::GraphTesting::ImageCount(), 1u);
    Graph::DelImage(image);
    EXPECT_EQ(Kit::GraphTesting::ImageCount(), 0u);
    Graph::PutImage(0, 0, image, Graph::_GPSET); // A deleted handle is ignored.
    Graph::PutImage(0, 0, 12345, Graph::_GPSET);
    EXPECT_TRUE(Kit::SamePixels(after, Kit::GraphTesting::CopyPicture()));
}

TEST_F(GraphTest, GetImageLimitsItsCoordinatesToThePicture)
{
    Graph::Image image = 0;
    Graph::GetImage(60, 40, 4000000000u, 4000000000u, image); // Limited to 63, 47.
    ASSERT_NE(image, 0u);
    Graph::Rectangle(0, 0, 65, 49, 19, true);
    Graph::PutImage(0, 0, image, Graph::_GPSET);
    const Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(BoxOf(p, BLACK), (Platform::Rect{0, 0, 5, 9})); // 63 - 60 + 2 by 47 - 40 + 2.
}

TEST_F(GraphTest, ImagesCombineByMode)
{
    Graph::Rectangle(0, 0, 5, 5, 13, true); // Red square at 0..3.
    Graph::Image red = 0;
    Graph::GetImage(0, 0, 1, 1, red); // 3 x 3 of red.
    struct Case {
        std::uint32_t mode;
        std::uint32_t under;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {Graph::_GPSET, WHITE, RED},
        {Graph::_GAND, YELLOW, RED & YELLOW},
        {Graph::_GOR, 0x000080, RED | 0x000080},
        {Graph::_GXOR, WHITE, RED ^ WHITE},
        {Graph::_GPRESET, YELLOW, RED & ~YELLOW & 0xFFFFFF},
    };
    const std::uint32_t indexOf[] = {19, 15, 4, 19, 15};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Graph::Rectangle(20, 20, 30, 30, indexOf[i], true);
        Graph::PutImage(21, 21, red, cases[i].mode);
        const Picture p = Kit::GraphTesting::CopyPicture();
        ASSERT_EQ(p.At(20, 20), cases[i].under);
        EXPECT_EQ(p.At(22, 22), cases[i].expected);
    }
}

TEST_F(GraphTest, TextShowsABlackBoxAndIsCutAt256Characters)
{
    Graph::Exit();
    ASSERT_TRUE(Graph::Init(0, 0, 1600, 20));
    Graph::Rectangle(0, 0, 1602, 22, 15, true); // Yellow everywhere.
    Graph::RawOutText(0, 0, 19, std::string(300, 'H'));
    const Picture p = Kit::GraphTesting::CopyPicture();
    const Platform::Rect box = BoxOf(p, BLACK);
    EXPECT_EQ(box, (Platform::Rect{0, 0, 256 * 6, 13}));
    EXPECT_GT(CountOf(p, WHITE), 0u);
    EXPECT_EQ(p.At(256 * 6, 5), YELLOW);
}

TEST_F(GraphTest, TextEndsAtItsTerminator)
{
    const char text[] = {'A', 'B', '\0', 'C', 'D'};
    Graph::RawOutText(0, 0, 19, std::string_view(text, sizeof text));
    EXPECT_LE(BoxOf(Kit::GraphTesting::CopyPicture(), WHITE).right, 12);
    Graph::SetBkMix(false); // Transparent: the picture shows beside the letter.
    Graph::Rectangle(0, 20, 40, 40, 15, true);
    Graph::RawOutText(0, 20, 19, "W");
    const Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_GT(CountOf(p, WHITE), 0u);
    EXPECT_EQ(p.At(5, 20), YELLOW); // The last column of a cell is never part of a glyph.
}

TEST_F(GraphTest, HundredThousandCommandsLandInOrder)
{
    // Later plots overwrite earlier ones on the same pixels, so the final picture shows the order.
    constexpr int COUNT = 100000;
    Picture expected = Kit::GraphTesting::CopyPicture();
    const std::uint64_t drawnBefore = Kit::GraphTesting::CommandsDrawn();
    std::uint32_t seed = 12345;
    for (int i = 0; i < COUNT; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const std::int32_t x = static_cast<std::int32_t>((seed >> 8) % 64);
        const std::int32_t y = static_cast<std::int32_t>((seed >> 16) % 48);
        const std::uint32_t colour = static_cast<std::uint32_t>(i % 20);
        Graph::Plot(x, y, colour);
        const std::uint32_t rgb[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                                     0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
                                     0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        expected.Row(y)[x] = rgb[colour];
    }
    EXPECT_EQ(Kit::GraphTesting::CommandsDrawn() - drawnBefore, static_cast<std::uint64_t>(COUNT));
    EXPECT_TRUE(Kit::SamePixels(Kit::GraphTesting::CopyPicture(), expected));
}

struct ColourCase {
    std::int32_t bits;
    std::uint32_t colours;
    std::uint32_t colour1;
    std::uint32_t colour4;
};

class GraphColourCount : public testing::TestWithParam<ColourCase> {};

TEST_P(GraphColourCount, DisplayDepthChoosesThePalette)
{
    Cleanup cleanup;
    const ColourCase c = GetParam();
    NullPlatform::Reset();
    Kit::GraphTesting::SetDisplayBits(c.bits);
    ASSERT_TRUE(Graph::Init(0, 0, 16, 16));
    EXPECT_EQ(Graph::NumPColor, c.colours);
    Graph::Plot(0, 0, 1);
    Graph::Plot(1, 0, 4);
    const Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(p.At(0, 0), c.colour1);
    EXPECT_EQ(p.At(1, 0), c.colour4);
}

INSTANTIATE_TEST_SUITE_P(Depths, GraphColourCount,
                         testing::Values(ColourCase{8, 256u, 0x0000B0, 0xB00000},
                                         ColourCase{16, 65536u, 0x0000B0, 0xB00000},
                                         ColourCase{24, 16777216u, 0x0000B0, 0xB00000},
                                         ColourCase{32, 1u, DARK_RED, DARK_BLUE}));

TEST(GraphPalette, RemapRefusesWhatDoesNotFitAndUsesAtMost1024)
{
    Cleanup cleanup;
    NullPlatform::Reset();
    Kit::GraphTesting::SetDisplayBits(1); // Two colours.
    ASSERT_TRUE(Graph::Init(0, 0, 16, 16));
    const std::uint32_t three[] = {0x111111, 0x222222, 0x333333};
    EXPECT_EQ(Graph::RemapAllPalette(three), -1);
    Graph::Plot(0, 0, 1);
    EXPECT_EQ(Kit::GraphTesting::CopyPicture().At(0, 0), DARK_RED); // Unchanged: the default colours.

    Graph::Exit();
    Kit::GraphTesting::SetDisplayBits(16);
    ASSERT_TRUE(Graph::Init(0, 0, 16, 16));
    std::vector<std::uint32_t> big(2000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint32_t>(0x010101 * (i % 200) + 1);
    EXPECT_EQ(Graph::RemapAllPalette(big), 0);
    Graph::Plot(0, 0, 1023);
    Graph::Plot(1, 0, 1024);
    const Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(p.At(0, 0), big[1023]);
    EXPECT_EQ(p.At(1, 0), BLACK); // Past the 1024 entries used.
}

TEST_F(GraphTest, WindowShowsThePictureAndItsChanges)
{
    EXPECT_TRUE(WindowShowsPicture());
    Graph::Disc(30, 20, 10, 13);
    Graph::RawOutText(2, 2, 15, "Score");
    EXPECT_TRUE(WindowShowsPicture());
}

TEST_F(GraphTest, WindowKeysReachTheConsole)
{
    Kit::Console::Clear();
    Platform::WindowEvent e;
    e.kind = Platform::WindowEvent::Kind::Key;
    e.key.scanCode = 72;
    e.key.controlKeyState = Platform::ENHANCED_KEY;
    NullPlatform::InjectEvent(e);
    std::optional<Platform::KeyEvent> got;
    for (int i = 0; i < 200 && !got; ++i) {
        got = Kit::Console::TryPop();
        if (!got)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->scanCode, 72);
}

TEST_F(GraphTest, ClosedWindowLeavesTheGameDrawingIntoThePicture)
{
    Platform::WindowEvent e;
    e.kind = Platform::WindowEvent::Kind::CloseAsked;
    NullPlatform::InjectEvent(e);
    for (int i = 0; i < 200 && NullPlatform::WindowIsOpen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(NullPlatform::WindowIsOpen());
    Graph::Rectangle(0, 0, 5, 5, 13, true);
    EXPECT_EQ(Kit::GraphTesting::CopyPicture().At(1, 1), RED);
}

TEST_F(GraphTest, ClearScreenFillsTheWholeAreaOrTheTextWindow)
{
    Graph::SetStdFillMask(Graph::PATSYM_DIAG1); // ClearScreen is solid whatever the fill state.
    Graph::SetBkColor(15);
    Graph::ClearScreen(0);
    EXPECT_EQ(CountOf(Kit::GraphTesting::CopyPicture(), YELLOW), 64u * 48u);
    Graph::SetBkColor(0);
    Graph::SetTextWindow(2, 2, 3, 2);
    Graph::ClearScreen(2);
    Graph::ClearScreen(7); // Nothing.
    const Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(BoxOf(p, BLACK), (Platform::Rect{6, 13, 6 + 11, 13 + 13 + 1}));
    EXPECT_EQ(Graph::GetStdFillMask(), Graph::PATSYM_DIAG1);
}

TEST_F(GraphTest, FillPatternsShowInFilledFigures)
{
    Graph::SetBkColor(15);
    Graph::SetStdFillMask(Graph::PATSYM_HORIZ);
    Graph::Rectangle(0, 0, 18, 18, 13, true);
    Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_GT(CountOf(p, RED), 0u);
    EXPECT_GT(CountOf(p, YELLOW), 0u); // Gaps in the background colour while opaque.
    EXPECT_EQ(CountOf(p, RED) + CountOf(p, YELLOW), 17u * 17u);

    const std::array<std::uint8_t, 8> checker = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    Graph::SetFillMask(checker);
    Graph::Rectangle(20, 0, 38, 18, 13, true);
    p = Kit::GraphTesting::CopyPicture();
    EXPECT_NE(p.At(20, 0), p.At(21, 0));
    EXPECT_EQ(p.At(20, 0), p.At(21, 1));
}

TEST_F(GraphTest, SettingsKeepTheirValues)
{
    EXPECT_EQ(Graph::SetBkColor(5), 0u);
    EXPECT_EQ(Graph::SetBkColor(7), 5u);
    EXPECT_FALSE(Graph::DisplayCursor(true));
    EXPECT_TRUE(Graph::DisplayCursor(false));
}

TEST_F(GraphTest, CursorIsAnInvertedCellKeptOutOfTheDrawing)
{
    Graph::SetTextPosition(2, 1);
    Graph::DisplayCursor(true);
    Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(BoxOf(p, WHITE), (Platform::Rect{6, 0, 12, 13}));
    Graph::Rectangle(0, 0, 30, 30, 13, true); // Drawn with the cursor hidden, then shown again.
    p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(p.At(8, 5), RED ^ WHITE);
    Graph::DisplayCursor(false);
    EXPECT_EQ(Kit::GraphTesting::CopyPicture().At(8, 5), RED);
}

// The zoom the window opens with comes from the room the screen has; a lowered GAMEKIT_SCALE is told
// once on standard error.
TEST(GraphZoom, TheScreensRoomSetsTheZoom)
{
    Cleanup cleanup;
    struct Case {
        const char* what;
        std::int32_t setting; // 0: not set.
        std::int32_t roomWidth, roomHeight;
        std::int32_t zoom;
        const char* told;
    };
    const Case cases[] = {
        {"lowered to fit", 4, 200, 150, 3,
         "Graph: GAMEKIT_SCALE 4 makes a window of 256 x 192, more than the screen has room for (200 x 150); "
         "using 3\n"},
        {"lowered again: told once", 4, 200, 150, 3, ""},
        {"not set, room for twice the window", 0, 128, 96, 2, ""},
        {"not set, less than twice", 0, 127, 96, 1, ""},
        {"no screen to ask", 4, 0, 0, 4, ""},
    };
    std::int32_t setting = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NullPlatform::Reset();
        NullPlatform::SetWindowRoom(c.roomWidth, c.roomHeight);
        if (std::exchange(setting, c.setting) != c.setting)
            Kit::GraphTesting::SetScaleSetting(c.setting);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(Graph::Init(0, 0, 64, 48));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(NullPlatform::Window().scale, c.zoom);
        EXPECT_EQ(NullPlatform::OpenCount(), 1u);
        EXPECT_EQ(err, c.told);
        Graph::Exit();
    }
    Kit::GraphTesting::SetScaleSetting(0);
}

TEST(GraphWithoutWindow, InitReportsAWindowThatCannotOpen)
{
    Cleanup cleanup;
    NullPlatform::Reset();
    const bool neverDrawn = Kit::GraphTesting::CommandsDrawn() == 0; // Not so when an earlier test ran here.
    NullPlatform::FailNextOpen("no display");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Graph::Init(0, 0, 64, 48));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Couldn't create main window\n"), std::string::npos) << err;
    // Drawing without a window neither waits nor fails.
    Graph::Rectangle(0, 0, 10, 10, 13, true);
    Graph::Image image = 99;
    Graph::GetImage(0, 0, 5, 5, image);
    if (neverDrawn) {
        EXPECT_EQ(image, 0u);
    }
}

TEST(GraphWithoutWindow, AbsurdSizesFailCleanly)
{
    Cleanup cleanup;
    NullPlatform::Reset();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Graph::Init(0, 0, 0, 480));
    EXPECT_FALSE(Graph::Init(0, 0, 2000000000, 2000000000));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Couldn't create main window"), std::string::npos);
}

// A window system that answers only after Init has given up on it: Init waits LIMIT, the window
// comes after LATE.
class GraphLateWindow : public testing::Test {
protected:
    static constexpr std::chrono::milliseconds LIMIT{100};
    static constexpr std::chrono::milliseconds LATE{300};

    void SetUp() override
    {
        NullPlatform::Reset();
        usualLimit = Kit::GraphTesting::SetOpenTimeLimit(LIMIT);
        NullPlatform::DelayNextOpen(LATE);
    }
    void TearDown() override
    {
        Graph::Exit();
        Kit::GraphTesting::SetOpenTimeLimit(usualLimit);
    }

    // Init gives up, saying so.
    static void ExpectInitGivesUp()
    {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Graph::Init(0, 0, 64, 48));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Couldn't create main window\nGraph: the window did not open within 100 ms\n"),
                  std::string::npos)
            << err;
    }
    // Waits (a bounded time) until the late window has opened and has been closed again.
    static bool LateWindowCameAndWent()
    {
        for (int i = 0; i < 500; ++i) {
            if (NullPlatform::OpenCount() >= 1 && !NullPlatform::WindowIsOpen())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The program ends (exit status 0, every thread joined) within a bound, instead of hanging.
    static void EndTheProgram(bool initResult)
    {
        alarm(20);
        std::exit(initResult ? 3 : 0);
    }

    std::chrono::milliseconds usualLimit{};
};

TEST_F(GraphLateWindow, InitGivesUpAndTheLateWindowIsClosedAgain)
{
    ExpectInitGivesUp();
    EXPECT_TRUE(LateWindowCameAndWent());
    EXPECT_EQ(NullPlatform::OpenCount(), 1u);
    Graph::Rectangle(0, 0, 10, 10, 13, true); // Neither waits nor fails without a window.

    // A later Init opens the window and draws as usual.
    ASSERT_TRUE(Graph::Init(0, 0, 64, 48));
    EXPECT_TRUE(NullPlatform::WindowIsOpen());
    Graph::Rectangle(0, 0, 10, 10, 13, true);
    EXPECT_EQ(CountOf(Kit::GraphTesting::CopyPicture(), RED), 81u);
    EXPECT_TRUE(WindowShowsPicture());
}

TEST_F(GraphLateWindow, InitWhileTheLateWindowIsStillOpening)
{
    ExpectInitGivesUp();
    Kit::GraphTesting::SetOpenTimeLimit(usualLimit);
    ASSERT_TRUE(Graph::Init(0, 0, 64, 48)); // Once the late window has come and gone, its own opens.
    EXPECT_EQ(NullPlatform::OpenCount(), 2u);
    EXPECT_TRUE(NullPlatform::WindowIsOpen());
    Graph::Disc(30, 20, 10, 13);
    EXPECT_TRUE(WindowShowsPicture());
}

TEST_F(GraphLateWindow, LaterInitFailsCleanly)
{
    ExpectInitGivesUp();
    ASSERT_TRUE(LateWindowCameAndWent());
    NullPlatform::FailNextOpen("no display");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Graph::Init(0, 0, 64, 48));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Couldn't create main window\nGraph: no display\n"), std::string::npos) << err;
    EXPECT_FALSE(NullPlatform::WindowIsOpen());
}

TEST_F(GraphLateWindow, ProgramEndsWhileTheWindowIsStillOpening)
{
    EXPECT_EXIT(EndTheProgram(Graph::Init(0, 0, 64, 48)), testing::ExitedWithCode(0), "");
}

TEST_F(GraphLateWindow, ProgramEndsAfterTheLateWindowCameAndWent)
{
    EXPECT_EXIT(
        {
            const bool opened = Graph::Init(0, 0, 64, 48);
            if (!LateWindowCameAndWent())
                std::exit(4);
            EndTheProgram(opened);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(GraphLateWindow, SecondInitGivesUpWhileTheFirstWindowIsStillOpening)
{
    ExpectInitGivesUp();
    ExpectInitGivesUp();
    EXPECT_TRUE(LateWindowCameAndWent()); // And no window is left open for either.
}

} // namespace
