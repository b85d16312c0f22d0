// The graph module in the second build: drawing on the caller's thread, a window that closes and
// opens again, keys of the window forwarded to the console.
#include "gamekit/graph.h"

#include "gamekit/internal/console.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/picture.h"
#include "gamekit/lib.h"
#include "gamekit/platform/null_control.h"
#include "gamekit/tests/testing_pictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Kit::Testing::CountOf;
using Platform::Picture;

constexpr std::uint32_t BLACK = 0x000000;
constexpr std::uint32_t RED = 0xFF0000;   // Default palette 13.
constexpr std::uint32_t GREEN = 0x00FF00; // Default palette 14.

class GraphDirectTest : public testing::Test {
protected:
    void SetUp() override
    {
        NullPlatform::Reset();
        Kit::Console::Clear();
        ASSERT_TRUE(Graph::Init(10, 10, 40, 30));
    }
    void TearDown() override { Graph::Exit(); }
};

template <typename Condition> bool Eventually(Condition condition)
{
    for (int i = 0; i < 400; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

void Inject(Platform::WindowEvent::Kind kind, std::uint16_t scanCode = 0)
{
    Platform::WindowEvent e;
    e.kind = kind;
    e.key.scanCode = scanCode;
    NullPlatform::InjectEvent(e);
}

TEST_F(GraphDirectTest, RectangleCornersArePutInOrderAndEqualCornersDrawOnePixel)
{
    Graph::Rectangle(10, 10, 0, 0, 13, false); // Reversed corners: the same 10 x 10 frame.
    Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(p.At(0, 0), RED);
    EXPECT_EQ(p.At(9, 9), RED);
    EXPECT_EQ(p.At(10, 10), BLACK);
    EXPECT_EQ(CountOf(p, RED), 36u);

    Graph::ClearScreen(0);
    Graph::Rectangle(5, 6, 5, 6, 13, true);
    Graph::Rectangle(20, 7, 20, 7, 13, false);
    p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(CountOf(p, RED), 2u);
    EXPECT_EQ(p.At(5, 6), RED);
    EXPECT_EQ(p.At(20, 7), RED);
}

TEST_F(GraphDirectTest, FlatEllipseIsALineWithBothEnds)
{
    Graph::Ellipse(20, 15, 0, 5, 13, false); // Vertical, from y 10 to 20.
    Graph::Ellipse(20, 2, 4, 0, 13, true);   // Horizontal, from x 16 to 24.
    const Picture p = Kit::GraphTesting::CopyPicture();
    for (std::int32_t y = 10; y <= 20; ++y)
        EXPECT_EQ(p.At(20, y), RED) << y;
    for (std::int32_t x = 16; x <= 24; ++x)
        EXPECT_EQ(p.At(x, 2), RED) << x;
    EXPECT_EQ(CountOf(p, RED), 11u + 9u);
}

TEST_F(GraphDirectTest, WindowOpensAsAskedAndNotOnTop)
{
    const NullPlatform::WindowInfo window = NullPlatform::Window();
    EXPECT_TRUE(window.open);
    EXPECT_EQ(window.x, 10);
    EXPECT_EQ(window.y, 10);
    EXPECT_EQ(window.width, 40);
    EXPECT_EQ(window.height, 30);
    EXPECT_FALSE(window.topmost);
}

TEST_F(GraphDirectTest, WindowClosesAndOpensAgainWithANewSize)
{
    Graph::Disc(10, 10, 5, 13);
    Graph::Exit();
    EXPECT_FALSE(NullPlatform::WindowIsOpen());
    ASSERT_TRUE(Graph::Init(0, 0, 80, 60));
    EXPECT_TRUE(NullPlatform::WindowIsOpen());
    EXPECT_EQ(Graph::Width, 80);
    const Picture p = Kit::GraphTesting::CopyPicture();
    EXPECT_EQ(p.width, 80);
    EXPECT_EQ(CountOf(p, BLACK), 80u * 60u); // Cleared by Init.

    ASSERT_TRUE(Graph::Init(0, 0, 50, 50)); // On an open window: closed and opened anew.
    EXPECT_EQ(Graph::Width, 50);
    EXPECT_TRUE(Eventually([] { return NullPlatform::WindowContents().width == 50; }));
}

TEST_F(GraphDirectTest, CloseIsRefused)
{
    Inject(Platform::WindowEvent::Kind::CloseAsked);
    Inject(Platform::WindowEvent::Kind::Key, 30);
    ASSERT_TRUE(Eventually([] { return Kit::Console::Peek().has_value(); })); // The close was handled first.
    EXPECT_TRUE(NullPlatform::WindowIsOpen());
}

// A window destroyed by another program is gone, refused close or not: drawing goes on into the
// picture, and the next Init opens a window again.
TEST_F(GraphDirectTest, LostWindowClosesAndTheNextInitOpensOne)
{
    Inject(Platform::WindowEvent::Kind::WindowLost);
    ASSERT_TRUE(Eventually([] { return !NullPlatform::WindowIsOpen(); }));
    Graph::Rectangle(0, 0, 5, 5, 13, true);
    EXPECT_EQ(Kit::GraphTesting::CopyPicture().At(1, 1), RED);
    ASSERT_TRUE(Graph::Init(10, 10, 40, 30));
    EXPECT_TRUE(NullPlatform::WindowIsOpen());
    EXPECT_EQ(NullPlatform::OpenCount(), 2u);
}

TEST_F(GraphDirectTest, KeysOfTheWindowReachTheConsoleInOrder)
{
    for (std::uint16_t code : {30, 31, 32})
        Inject(Platform::WindowEvent::Kind::Key, code);
    ASSERT_TRUE(
        Eventually([] { return Kit::Console::Peek().has_value() && NullPlatform::PendingEvents() == 0; }));
    for (std::uint16_t code : {30, 31, 32}) {
        const auto e = Kit::Console::TryPop();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->scanCode, code);
    }
}

std::atomic<int> hookCalls{0};
std::atomic<int> hookSawKey{0};

TEST_F(GraphDirectTest, HookSeesEveryMessageFirst)
{
    Graph::SetHook([](const Platform::WindowEvent& e) {
        hookCalls.fetch_add(1);
        if (e.kind == Platform::WindowEvent::Kind::Key && !Kit::Console::Peek())
            hookSawKey.fetch_add(1); // Before the kit queued it.
    });
    Inject(Platform::WindowEvent::Kind::FocusGained);
    Inject(Platform::WindowEvent::Kind::Key, 44);
    ASSERT_TRUE(Eventually([] { return Kit::Console::Peek().has_value(); }));
    EXPECT_GE(hookCalls.load(), 2);
    EXPECT_EQ(hookSawKey.load(), 1);
    Graph::SetHook(nullptr);
}

TEST_F(GraphDirectTest, WindowShowsThePicture)
{
    Graph::Rectangle(2, 2, 30, 20, 13, true);
    Graph::RawOutText(1, 1, 15, "4");
    const Picture expected = Kit::GraphTesting::CopyPicture();
    EXPECT_TRUE(Eventually([&] { return Kit::SamePixels(NullPlatform::WindowContents(), expected); }));
}

// A replay draws a whole match and closes its window within one frame's time: the window still
// closes on the last picture (the web page's hidden canvas keeps it).
TEST_F(GraphDirectTest, WindowClosesOnItsLastPicture)
{
    ASSERT_TRUE(Eventually([] { return NullPlatform::PresentCount() > 0; })); // The first frame is out.
    Graph::Rectangle(2, 2, 30, 20, 13, true);
    const Picture expected = Kit::GraphTesting::CopyPicture();
    Graph::Exit();
    EXPECT_TRUE(Kit::SamePixels(NullPlatform::ContentsAtClose(), expected));
}

// The window takes the picture between two commands whatever the game does between them: it may go
// on drawing, or compute, without ever waiting, and what it drew still shows. Every pixel is drawn
// twice, in two colours, with the window asked to repaint all along.
TEST_F(GraphDirectTest, WindowShowsWhatAGameDrawsWithoutWaiting)
{
    struct Case {
        const char* name;
        void (*after)();
    };
    const Case cases[] = {
        {"the game goes on without a wait or a read of the picture", [] {}},
        {"after a wait", [] { Lib::Delay(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph::ClearScreen(0);
        std::int32_t n = 0;
        for (const std::uint32_t colour : {13u, 14u}) {
            for (std::int32_t y = 0; y < 30; ++y) {
                for (std::int32_t x = 0; x < 40; ++x) {
                    Graph::Rectangle(x, y, x, y, colour, false); // One pixel.
                    if (++n % 100 == 0)
                        Inject(Platform::WindowEvent::Kind::Expose);
                }
            }
        }
        c.after();
        EXPECT_TRUE(Eventually([] { return CountOf(NullPlatform::WindowContents(), GREEN) == 40u * 30u; }));
    }
}

// The window asked for the picture in the middle of a command waits for that command to end, and
// for no more: it has the picture before the game's next command, though the game never waits.
TEST_F(GraphDirectTest, WindowWaitsForTheCommandInProgressOnly)
{
    Graph::Rectangle(2, 2, 12, 12, 13, true);
    ASSERT_TRUE(Eventually([] { return CountOf(NullPlatform::WindowContents(), RED) == 9u * 9u; }));
    static std::uint64_t presentsInside = 0;
    static bool askedInside = false;
    Kit::GraphTesting::SetCommandHook([] {
        Kit::GraphTesting::SetCommandHook(nullptr);
        presentsInside = NullPlatform::PresentCount();
        Inject(Platform::WindowEvent::Kind::Expose);
        askedInside = Eventually([] { return Kit::GraphTesting::WindowWantsPicture(); });
        // The window waits: the picture is half way through a command.
        EXPECT_EQ(NullPlatform::PresentCount(), presentsInside);
        EXPECT_EQ(CountOf(NullPlatform::WindowContents(), GREEN), 0u);
    });
    Graph::Rectangle(20, 5, 30, 15, 14, true);
    ASSERT_TRUE(askedInside) << "the window never asked for the picture";
    EXPECT_TRUE(Eventually([] { return CountOf(NullPlatform::WindowContents(), GREEN) == 9u * 9u; }));
    EXPECT_GT(NullPlatform::PresentCount(), presentsInside);
    EXPECT_EQ(CountOf(NullPlatform::WindowContents(), RED), 9u * 9u);
}

TEST_F(GraphDirectTest, FarFiguresShowWhatModerateOnesShow)
{
    constexpr std::int32_t MAX32 = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t MIN32 = std::numeric_limits<std::int32_t>::min();
    struct FarCall {
        const char* name;
        std::function<void()> far;
        std::function<void()> moderate;
    };
    const FarCall calls[] = {
        {"flat ellipse as tall as 32 bits allow", [] { Graph::Ellipse(5, 15, 0, MAX32, 13, false); },
         [] { Graph::Ellipse(5, 15, 0, 100, 13, false); }},
        {"flat ellipse from 0 to twice INT_MAX", [] { Graph::Ellipse(MAX32, 4, MAX32, 0, 13, true); },
         [] { Graph::Ellipse(1000, 4, 1000, 0, 13, true); }},
        {"flat ellipse of radius INT_MIN", [] { Graph::Ellipse(MIN32, 4, MIN32, 0, 13, false); },
         [] { Graph::Ellipse(-1000, 4, -1000, 0, 13, false); }},
        {"left tip of a disc of radius INT_MAX", [] { Graph::Disc(MAX32, 15, MAX32, 13); },
         [] { Graph::Disc(10000, 15, 10000, 13); }},
        {"ellipse right of INT_MAX", [] { Graph::Ellipse(MAX32 - 2, 15, 10, 5, 13, false); }, [] {}},
        {"rectangle over the whole range, corners reversed",
         [] { Graph::Rectangle(MAX32, MAX32, MIN32, MIN32, 13, true); },
         [] { Graph::Rectangle(-5, -5, 45, 35, 13, true); }},
        {"one-pixel rectangle at INT_MAX", [] { Graph::Rectangle(MAX32, MAX32, MAX32, MAX32, 13, false); },
         [] {}},
        {"text at the ends of the range",
         [] {
             Graph::RawOutText(MAX32 - 5, 0, 15, "4 op een rij");
             Graph::RawOutText(MIN32, MIN32, 15, "4 op een rij");
         },
         [] {}},
    };
    const auto drawn = [](const std::function<void()>& calls) {
        Graph::ClearScreen(0);
        Graph::Disc(20, 15, 10, 14);
        calls();
        return Kit::GraphTesting::CopyPicture();
    };
    for (const FarCall& call : calls) {
        SCOPED_TRACE(call.name);
        const Picture far = drawn(call.far);
        for (std::int32_t y = 0; y < far.height; ++y)
            for (std::int32_t x = far.width; x < far.stride; ++x)
                ASSERT_EQ(far.Row(y)[x], 0u) << "padding written at " << x << "," << y;
        EXPECT_TRUE(Kit::SamePixels(far, drawn(call.moderate)));
    }
}

// A match whose window comes only after Init gave up on it (after 300 ms, Init waiting 100 ms).
TEST(GraphDirectLateWindow, NextMatchOpensItsWindowAndTheProgramEnds)
{
    NullPlatform::Reset();
    const auto usualLimit = Kit::GraphTesting::SetOpenTimeLimit(std::chrono::milliseconds(100));
    NullPlatform::DelayNextOpen(std::chrono::milliseconds(300));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Graph::Init(10, 10, 40, 30));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("the window did not open within 100 ms"), std::string::npos) << err;
    EXPECT_TRUE(Eventually([] { return NullPlatform::OpenCount() == 1 && !NullPlatform::WindowIsOpen(); }));

    Kit::GraphTesting::SetOpenTimeLimit(usualLimit);
    ASSERT_TRUE(Graph::Init(10, 10, 40, 30));
    Graph::Rectangle(2, 2, 30, 20, 13, true);
    const Picture expected = Kit::GraphTesting::CopyPicture();
    EXPECT_TRUE(Eventually([&] { return Kit::SamePixels(NullPlatform::WindowContents(), expected); }));
    Graph::Exit();
    EXPECT_FALSE(NullPlatform::WindowIsOpen());

    // Ending while a late window is still on its way.
    NullPlatform::DelayNextOpen(std::chrono::milliseconds(300));
    Kit::GraphTesting::SetOpenTimeLimit(std::chrono::milliseconds(100));
    EXPECT_EXIT(
        {
            const bool opened = Graph::Init(10, 10, 40, 30);
            alarm(20); // Ends a hang as a failure.
            std::exit(opened ? 3 : 0);
        },
        testing::ExitedWithCode(0), "");
    Kit::GraphTesting::SetOpenTimeLimit(usualLimit);
}

} // namespace
