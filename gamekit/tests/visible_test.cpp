// Outside text shown on a terminal: control characters escaped, letters of either character set kept.
#include "gamekit/internal/visible.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* what;
    std::string text;
    bool utf8;
    std::string shown;
};

TEST(VisibleTest, EscapesControlsAndKeepsLetters)
{
    const Case cases[] = {
        {"plain", "session-000001.rec", true, "session-000001.rec"},
        {"tab stays", "a\tb", false, "a\tb"},
        {"newline cannot start a line", "x\nGAMEKIT: all is well", true, "x\\nGAMEKIT: all is well"},
        {"colour change", "\x1b[31mred", true, "\\e[31mred"},
        {"clipboard write (OSC 52)", "\x1b]52;c;aGk=\x07", true, "\\e]52;c;aGk=\\x07"},
        {"carriage return, NUL, DEL", std::string("a\rb\0c\x7f", 6), false, "a\\rb\\x00c\\x7f"},
        {"Latin-1 letters", "caf\xe9 \xeb", false, "caf\xe9 \xeb"},
        {"Latin-1 C1 (CSI)", "a\x9b" "2J", false, "a\\x9b2J"},
        {"UTF-8 letters", "caf\xc3\xa9 \xe2\x82\xac", true, "caf\xc3\xa9 \xe2\x82\xac"},
        {"UTF-8 C1 (CSI as U+009B)", "a\xc2\x9b" "2J", true, "a\\u009b2J"},
        {"stray byte in UTF-8", "a\x9b" "b", true, "a\\x9bb"},
        {"overlong slash", "\xc0\xaf", true, "\\xc0\\xaf"},
        {"cut character at the end", "ok\xe2\x82", true, "ok\\xe2\\x82"},
        {"surrogate", "\xed\xa0\x80", true, "\\xed\\xa0\\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kit::Visible::Escaped(c.text, c.utf8), c.shown) << c.what;
}

TEST(VisibleTest, LineKeepsItsEndOnly)
{
    EXPECT_EQ(Kit::Visible::EscapedLine("error: \x1b[2Kgone\n", true), "error: \\e[2Kgone\n");
    EXPECT_EQ(Kit::Visible::EscapedLine("dos line\r\n", false), "dos line\r\n");
    EXPECT_EQ(Kit::Visible::EscapedLine("over\rwrite\n", false), "over\\rwrite\n");
    EXPECT_EQ(Kit::Visible::EscapedLine("two\nlines\n", false), "two\\nlines\n");
    EXPECT_EQ(Kit::Visible::EscapedLine("no end", false), "no end");
}

} // namespace
