#pragma once
// The kit's character set is Latin-1. A terminal whose locale uses UTF-8 gets its text in UTF-8 and
// sends its keys in it.
#include <span>
#include <string_view>

namespace Kit::Charset {

// Whether the locale named by LC_ALL, else LC_CTYPE, else LANG (the first that is set and not
// empty) uses UTF-8. Any argument may be null (unset).
bool LocaleIsUtf8(const char* all, const char* ctype, const char* lang);
// The same for this process's environment, read once.
bool TerminalIsUtf8();

// Converts Latin-1 text into out, two UTF-8 bytes for each character above 0x7F, as much of text as
// fits. Returns how many characters of text were taken; *written gets the bytes produced.
std::size_t ToUtf8(std::string_view latin1, std::span<char> out, std::size_t* written);

} // namespace Kit::Charset
