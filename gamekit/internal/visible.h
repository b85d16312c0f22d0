#pragma once
// Text from outside (a file name, a recording's header, another program's output) shown on a
// terminal: its control characters become visible escapes, so that it can neither move the cursor,
// change colours, write the clipboard nor start a line of its own. Depends on nothing else of the
// kit, so the launcher uses it too.
#include <string>
#include <string_view>

namespace Kit::Visible {

// text with each control character written as \xNN (\n, \r and \e as such): C0 but tab, DEL, and
// C1 (0x80 to 0x9F). utf8: the terminal decodes UTF-8, where C1 are the code points U+0080 to
// U+009F (shown as \u0080 ... \u009F) and a byte that is no part of a well-formed character is
// shown as \xNN; otherwise each byte is one Latin-1 character. Letters stay letters either way.
std::string Escaped(std::string_view text, bool utf8);

// The same for a whole line of another program's output: its line end stays, a lone carriage
// return and every other control character are escaped.
std::string EscapedLine(std::string_view line, bool utf8);

} // namespace Kit::Visible
