// The final page's numbers and verdicts, the page itself and the crash animation.
#include "Screens.h"

#include "armorclash_testing.h"
#include "gamekit/graph.h"
#include "gamekit/internal/console.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/keyevent.h"
#include "gamekit/platform/null_terminal_control.h"
#include "gamekit/str.h"
#include "gamekit/tests/testing_pictures.h"

#include <gtest/gtest.h>

#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using ArmorTesting::DARK_BLUE;
using ArmorTesting::DARK_GREY;
using ArmorTesting::GREEN;
using ArmorTesting::PushChar;
using ArmorTesting::YELLOW;
using Kit::Testing::CountOf;
using Kit::Testing::Crop;
using Screens::ToStringArr;

std::string Fixed(double r, std::uint32_t place)
{
    Screens::StringArr s{};
    bool ok = false;
    Str::FixRealToStr(r, place, s, ok);
    return std::string(Screens::Text(s));
}

TEST(FinalPage, VerdictAtItsThresholds)
{
    struct Case {
        std::uint32_t kills, shots;
        const char* percentage;
        const char* score;
        const char* verdict;
    };
    const Case cases[] = {
        {0, 0, "0.00", "0", "You're playing like an Earthworm!"},
        {3, 0, "0.00", "0", "You're playing like an Earthworm!"},
        {2, 2, "100.00", "200", "Loser!!!"},
        {10, 20, "50.00", "500", "My granny can do better than that!"},
        {6, 5, "120.00", "720", "Pretty nice for a seven year old child!"},
        {3, 1, "300.00", "900", "Not too bad..."},
        {10, 10, "100.00", "1000", "You're ready to conquer the world!"},
        {5, 3, "166.67", "833", "Not too bad..."},
        {7, 3, "233.33", "1633", "You're ready to conquer the world!"},
    };
    const Screens::StringArr noName{};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kills << " kills of " << c.shots);
        const double percentage = Screens::KillPercentage(c.kills, c.shots);
        EXPECT_EQ(Fixed(percentage, 2), c.percentage);
        EXPECT_EQ(Fixed(c.kills * percentage, 0), c.score);
        EXPECT_EQ(Screens::Verdict(c.kills * percentage, noName), c.verdict);
    }
}

TEST(FinalPage, WholePartOfTheScoreDecides)
{
    const Screens::StringArr noName{};
    EXPECT_EQ(Fixed(199.6, 0), "200");
    EXPECT_EQ(Screens::Verdict(199.6, noName), "You're playing like an Earthworm!");
    EXPECT_EQ(Screens::Verdict(200.0, noName), "Loser!!!");
    EXPECT_EQ(Screens::Verdict(999.99, noName), "Not too bad...");
}

TEST(FinalPage, NameBonusForPimAndpimOnly)
{
    struct Case {
        const char* name;
        bool bonus;
    };
    const Case cases[] = {
        {"pim", true},  {"Pim", true}, {"Pimpernel", true}, {"pim7", true},  {"PIM", false},
        {"pIm", false}, {"pi", false}, {"", false},         {" pim", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Screens::StringArr name = ToStringArr(c.name);
        EXPECT_EQ(Screens::HasNameBonus(name), c.bonus);
        const std::string_view verdict = Screens::Verdict(1000, name);
        EXPECT_EQ(verdict == "Pim = Special NameBonus: + 500 points! :o)", c.bonus);
    }
}

TEST(FinalPage, FrameRestNeverExceedsAFrame)
{
    EXPECT_EQ(Screens::FrameRestMs(0.0f), 50u);
    EXPECT_EQ(Screens::FrameRestMs(0.0125f), 37u);
    EXPECT_EQ(Screens::FrameRestMs(0.05f), 0u);
    EXPECT_EQ(Screens::FrameRestMs(0.2f), 0u);
    EXPECT_EQ(Screens::FrameRestMs(-86399.9f), 50u) << "across midnight";
}

// Keys as the terminal queues them: each key-down with its key-up after it.
void Type(const Platform::KeyEvent& key)
{
    Platform::KeyEvent up = key;
    up.keyDown = false;
    Kit::Console::Push(key);
    Kit::Console::Push(up);
}

Platform::KeyEvent Char(unsigned char c)
{
    return Kit::MakeKeyEvent(c == ' ' ? Platform::VirtualKey::Space : Platform::VirtualKey::Other, 0, c,
                             c >= 'A' && c <= 'Z' ? Platform::SHIFT_PRESSED : 0);
}

const Platform::KeyEvent UP = Kit::MakeKeyEvent(Platform::VirtualKey::Up, 72, 0, Platform::ENHANCED_KEY);
const Platform::KeyEvent LEFT = Kit::MakeKeyEvent(Platform::VirtualKey::Left, 75, 0, Platform::ENHANCED_KEY);
// Keys with a second code: Ctrl+Left reads 0 and then 115, Alt+F9 0 and then 112.
const Platform::KeyEvent CTRL_LEFT = Kit::MakeKeyEvent(Platform::VirtualKey::Left, 75, 0,
                                                       Platform::LEFT_CTRL_PRESSED | Platform::ENHANCED_KEY);
const Platform::KeyEvent ALT_F9 =
    Kit::MakeKeyEvent(Platform::VirtualKey::F9, 67, 0, Platform::LEFT_ALT_PRESSED);
// Ctrl+A reads 0 and has no second code: the key after it is a key of its own.
const Platform::KeyEvent CTRL_A =
    Kit::MakeKeyEvent(Platform::VirtualKey::Other, 30, 1, Platform::LEFT_CTRL_PRESSED);

// The page stops reading at its q: ending at a key before it would leave more in the queue.
void ExpectOnlyTheKeyUpOfQLeft()
{
    const std::optional<Platform::KeyEvent> left = Kit::Console::TryPop();
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->character, 'q');
    EXPECT_FALSE(left->keyDown);
    EXPECT_FALSE(Kit::Console::Peek().has_value());
}

class ScreensTest : public ArmorTesting::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        typedAtWait.clear();
    }

    // The page's n-th wait types the keys of typedAtWait[n - 1], so they arrive between passes.
    static void TypeDuringWaits(std::vector<std::vector<Platform::KeyEvent>> keys)
    {
        typedAtWait = std::move(keys);
        Screens::SetDelayForTesting([](std::uint32_t ms) {
            delays.push_back(ms);
            if (delays.size() <= typedAtWait.size())
                for (const Platform::KeyEvent& key : typedAtWait[delays.size() - 1])
                    Type(key);
        });
    }

    static std::vector<std::vector<Platform::KeyEvent>> typedAtWait;
};

std::vector<std::vector<Platform::KeyEvent>> ScreensTest::typedAtWait;

TEST_F(ScreensTest, LastpageShowsTheResultUntilLowerQ)
{
    // Q and an arrow are passed over; each pass without q is paced to a frame.
    TypeDuringWaits({{Char('Q')}, {UP}, {Char('q')}});
    Screens::Lastpage(10, 20, ToStringArr("Anna"), ToStringArr("20"));
    EXPECT_EQ(NullTerminal::Output(), "To Exit the Window, press Q\n");
    EXPECT_EQ(delays.size(), 3u);
    for (const std::uint32_t ms : delays)
        EXPECT_LE(ms, 50u);
    const Platform::Picture page = Kit::GraphTesting::CopyPicture();
    EXPECT_GT(CountOf(Crop(page, {465, 120, 543, 133}), DARK_BLUE), 0u) << "GAME OVER !!!";
    ArmorTesting::ExpectGolden(page, "final_page");
}

TEST_F(ScreensTest, LastpageIgnoresQAndSecondCodes)
{
    // Each key waits at the first pass; x and then q come at the next two waits. A second code is
    // read as a key of no meaning, and a key without one must not take the x or the q after it.
    const struct {
        const char* name;
        Platform::KeyEvent key;
    } cases[] = {
        {"Q", Char('Q')},
        {"Up", UP},
        {"Ctrl+Left", CTRL_LEFT},
        {"Alt+F9", ALT_F9},
        {"Ctrl+A", CTRL_A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Kit::Console::Clear();
        delays.clear();
        Type(c.key);
        TypeDuringWaits({{Char('x')}, {Char('q')}});
        Screens::Lastpage(0, 0, ToStringArr("Anna"), ToStringArr("0"));
        EXPECT_EQ(delays.size(), 2u);
    }
}

TEST_F(ScreensTest, LastpageFindsQBehindABacklog)
{
    // A hundred keys typed during the crash, then q: the page ends at that q, not before it and not
    // one pass per key later.
    const Platform::KeyEvent mix[] = {Char('a'), Char(' '), UP,     Char('Q'), CTRL_A,
                                      Char('7'), LEFT,      ALT_F9, Char('z'), CTRL_LEFT};
    for (std::size_t i = 0; i < 100; ++i)
        Type(mix[i % std::size(mix)]);
    Type(Char('q'));
    Screens::Lastpage(0, 0, ToStringArr("Anna"), ToStringArr("0"));
    // Four passes of 50 ms: the 0.2 s in which q must take effect.
    EXPECT_LT(delays.size(), 4u);
    ExpectOnlyTheKeyUpOfQLeft();
}

TEST_F(ScreensTest, LastpageKeepsPacingUnderAFlood)
{
    // More keys than a pass reads: the page still reaches its waits and ends at the q behind them.
    for (std::size_t i = 0; i < 20000; ++i)
        Type(Char('a'));
    Type(Char('q'));
    Screens::Lastpage(0, 0, ToStringArr("Anna"), ToStringArr("0"));
    EXPECT_GT(delays.size(), 0u);
    ExpectOnlyTheKeyUpOfQLeft();
}

TEST_F(ScreensTest, LastpageShowsTheNameBonus)
{
    PushChar('q');
    Screens::Lastpage(1, 4, ToStringArr("Pim"), ToStringArr("4"));
    const Platform::Picture page = Kit::GraphTesting::CopyPicture();
    // The bonus line is far longer than the short verdict "Loser!!!" would be; name in yellow.
    const Platform::Rect verdict = Kit::Testing::BoxOf(Crop(page, {522, 228, 1050, 241}), YELLOW);
    EXPECT_GT(verdict.Width(), 40 * 6);
    EXPECT_GT(CountOf(Crop(page, {525, 73, 543, 86}), YELLOW), 0u);
}

TEST_F(ScreensTest, CrashWaitsTenSecondsAndEndsWithTheMessage)
{
    Screens::CrashWindow1();
    EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), 0u), 10080u);
    EXPECT_EQ(delays.front(), 1000u);
    EXPECT_EQ(delays.back(), 2500u);
    const Platform::Picture picture = Kit::GraphTesting::CopyPicture();
    // The flash covers the window around the impact; the bar holds the green message.
    EXPECT_EQ(picture.At(100, 400), DARK_GREY);
    EXPECT_EQ(picture.At(1000, 50), DARK_GREY);
    const Platform::Rect text = Kit::Testing::BoxOf(picture, GREEN);
    EXPECT_EQ(text.left, 420);
    EXPECT_EQ(text.right - 1 < 680, true);
    EXPECT_GE(text.top, 219);
    ArmorTesting::ExpectGolden(picture, "crash");
}

} // namespace
