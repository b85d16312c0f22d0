#include "gamekit/io.h"

#include "gamekit/internal/console.h"
#include "gamekit/platform/null_terminal_control.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using Platform::KeyEvent;
using Platform::VirtualKey;

// A hung read fails the test instead of blocking the run.
constexpr unsigned WATCHDOG_SECONDS = 20;

// Types text as a console would queue it: each key down, then up. "\n" is Enter.
void Type(std::string_view text)
{
    for (char c : text) {
        KeyEvent key;
        key.virtualKey = c == '\n' ? VirtualKey::Enter : VirtualKey::Other;
        key.scanCode = c == '\n' ? 28 : 30;
        key.character = c == '\n' ? '\r' : static_cast<unsigned char>(c);
        Kit::Console::Push(key);
        key.keyDown = false;
        Kit::Console::Push(key);
    }
}

class IODirectTest : public testing::Test {
protected:
    void SetUp() override
    {
        alarm(WATCHDOG_SECONDS);
        Kit::Console::Clear();
        IO::RdLn(); // Drops what an earlier test left of its line.
        NullTerminal::Reset();
        IO::OK = true;
        IO::Prompt = false;
    }
    void TearDown() override { alarm(0); }
};

struct CardCase {
    const char* name;
    std::string_view typed;
    std::vector<std::uint32_t> values;
    std::vector<bool> ok;
};

const CardCase CARD_CASES[] = {
    {"two numbers on one line", "  12 7\n", {12, 7}, {true, true}},
    {"not a number", "x\n", {0}, {false}},
    {"minus sign", "-3\n", {3}, {false}},
    {"plus sign", "+5\n", {5}, {true}},
    {"digits then garbage", "12ab\n", {12}, {false}},
    {"largest card", "4294967295\n", {4294967295U}, {true}},
    {"blank lines are skipped", "\n  \t\n 8\n", {8}, {true}},
    {"tabs separate items", "1\t2\n", {1, 2}, {true, true}},
    {"the end-of-file mark separates items",
     "3\x1a"
     "4\n",
     {3, 4},
     {true, true}},
};

TEST_F(IODirectTest, RdCardReadsItemsAsDecimalNumbers)
{
    for (const CardCase& c : CARD_CASES) {
        SCOPED_TRACE(c.name);
        Kit::Console::Clear();
        IO::RdLn();
        Type(c.typed);
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(IO::RdCard(), c.values[i]) << "item " << i;
            EXPECT_EQ(IO::OK, c.ok[i]) << "item " << i;
        }
    }
}

TEST_F(IODirectTest, RdCardOverflowIsNotOK)
{
    Type("4294967296 3\n");
    (void)IO::RdCard();
    EXPECT_FALSE(IO::OK);
    EXPECT_EQ(IO::RdCard(), 3u); // The next item is read as usual.
    EXPECT_TRUE(IO::OK);
}

TEST_F(IODirectTest, RdCardTakesTheNextItemWithoutReadingANewLine)
{
    Type("  12 7\n9\n");
    EXPECT_EQ(IO::RdCard(), 12u);
    EXPECT_EQ(IO::RdCard(), 7u);
    // The second line is still waiting.
    std::vector<KeyEvent> waiting;
    while (const std::optional<KeyEvent> e = Kit::Console::TryPop())
        waiting.push_back(*e);
    EXPECT_TRUE(std::any_of(waiting.begin(), waiting.end(),
                            [](const KeyEvent& e) { return e.keyDown && e.character == '9'; }));
    for (const KeyEvent& e : waiting)
        Kit::Console::Push(e);
    EXPECT_EQ(IO::RdCard(), 9u);
}

TEST_F(IODirectTest, RdLnDropsTheRestOfTheLine)
{
    Type("1 2\n3\n");
    EXPECT_EQ(IO::RdCard(), 1u);
    IO::RdLn();
    EXPECT_EQ(IO::RdCard(), 3u);
}

TEST_F(IODirectTest, PromptComesBeforeEachNewLineOnly)
{
    IO::Prompt = true;
    Type("1 2\n3\n");
    EXPECT_EQ(IO::RdCard(), 1u);
    EXPECT_EQ(IO::RdCard(), 2u);
    EXPECT_EQ(NullTerminal::Output(), "?");
    EXPECT_EQ(IO::RdCard(), 3u);
    EXPECT_EQ(NullTerminal::Output(), "?");
}

TEST_F(IODirectTest, RdItemCutsToItsArray)
{
    Type("abcdef gh\n");
    std::array<char, 4> item{};
    IO::RdItem(item);
    EXPECT_EQ(std::string_view(item.data(), item.size()), "abcd");
    std::array<char, 4> next{};
    IO::RdItem(next);
    EXPECT_STREQ(next.data(), "gh");
}

TEST_F(IODirectTest, RdStrReadsALine)
{
    Type("Piet Jan\n");
    std::array<char, 16> s{};
    IO::RdStr(s);
    EXPECT_STREQ(s.data(), "Piet Jan");
}

} // namespace
