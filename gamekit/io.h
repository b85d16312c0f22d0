#pragma once
// The console: single keys from the console's input queue (keys typed in the terminal or in the
// graphics window), typed lines and numbers, and text to standard output. Game thread only.
//
// The module starts with the program, before main: the terminal is in raw mode and its keys are
// queued from the first line of the game on.
//
// Output is buffered; it is written before every wait (a read, Lib.Delay and what waits through it),
// at each KeyPressed, before the kit writes to standard error, and at every ending of the program,
// so a prompt shows before the game waits for its answer and a frame's texts go out in one write.
// The kit's character set is Latin-1; a terminal whose locale uses UTF-8 gets its text in UTF-8.
//
// Texts: an input text ends at its first 0 (or its end); a text read into an array ends with 0 when
// it is shorter than the array, and a full one has none.
#include <bitset>
#include <cstdint>
#include <span>
#include <string_view>

#ifndef GAMEKIT_DIRECT_DRAW
#define GAMEKIT_DIRECT_DRAW 0
#endif

namespace IO {

// The codes of RdKey that name a key: Enter and Escape as characters, and after a 0 the second code of
// a key without a character, the PC keyboard's scan code. The kit reads its keys by these names too.
inline constexpr unsigned char KEY_ENTER = 13;
inline constexpr unsigned char KEY_ESCAPE = 27;
inline constexpr unsigned char SCAN_ESCAPE = 1;
inline constexpr unsigned char SCAN_BACKSPACE = 14;
inline constexpr unsigned char SCAN_TAB = 15;
inline constexpr unsigned char SCAN_ENTER = 28;
inline constexpr unsigned char SCAN_CTRL = 29;
inline constexpr unsigned char SCAN_SHIFT = 42;
inline constexpr unsigned char SCAN_RIGHT_SHIFT = 54;
inline constexpr unsigned char SCAN_ALT = 56;
inline constexpr unsigned char SCAN_SPACE = 57;
inline constexpr unsigned char SCAN_CAPS_LOCK = 58;
inline constexpr unsigned char SCAN_F1 = 59; // F1 to F10 are 59 to 68.
inline constexpr unsigned char SCAN_HOME = 71;
inline constexpr unsigned char SCAN_UP = 72;
inline constexpr unsigned char SCAN_PAGE_UP = 73;
inline constexpr unsigned char SCAN_LEFT = 75;
inline constexpr unsigned char SCAN_KEYPAD_5 = 76; // Without num lock.
inline constexpr unsigned char SCAN_RIGHT = 77;
inline constexpr unsigned char SCAN_END = 79;
inline constexpr unsigned char SCAN_DOWN = 80;
inline constexpr unsigned char SCAN_PAGE_DOWN = 81;
inline constexpr unsigned char SCAN_INSERT = 82;
inline constexpr unsigned char SCAN_DELETE = 83;
inline constexpr unsigned char SCAN_F11 = 87;
inline constexpr unsigned char SCAN_F12 = 88;

// Result of the last number read or written.
inline bool OK = true;
// When TRUE, a text too long for its field is written as question marks.
inline bool ChopOff = false;
// Fill to the left of a right-aligned field and to the right of a left-aligned one.
inline char PrefixChar = ' ';
inline char SuffixChar = ' ';
// Characters between items when reading numbers, indexed by the byte value: tab, line feed,
// carriage return, the end-of-file mark 26, space.
inline std::bitset<256> Separators{(1ULL << 9) | (1ULL << 10) | (1ULL << 13) | (1ULL << 26) | (1ULL << 32)};
// When TRUE, "?" is written before a line is read, if the output so far ended a line or was a read.
inline bool Prompt = false;
// When TRUE, every write first discards the rest of the current input line (RdLn).
inline bool RdLnOnWr = false;
// Kept for number formats; nothing reads it.
inline bool Eng = false;

#if !GAMEKIT_DIRECT_DRAW
// TRUE when a key-down event waits in the queue (a modifier key alone counts), and at the end of
// piped input, so that the RdKey that follows ends the program. Never waits; removes at most one
// other event (a key-up) per call. A pending second code of RdKey does not count.
bool KeyPressed();
// The next key: its character, or 0 followed (at the next call) by a second code: the scan code for
// keys without a character (Up 72, Down 80, Left 75, Right 77, ...), a ctrl or alt code for ctrl and
// alt combinations. Enter is 13, Escape 27. A byte, so that codes above 127 (Ctrl+Up 141) compare
// as the numbers they are. Waits for a key; at the end of piped input the program ends with status 0.
unsigned char RdKey();
#else
// The next item of typed text as a decimal number, from the rest of the current line or from new
// lines (blank lines skipped). OK is FALSE when the item is not all digits after an optional sign,
// is too big, or starts with "-"; the value is then that of its leading digits.
std::uint32_t RdCard();
// The next item of typed text (characters between separators) into s.
void RdItem(std::span<char> s);
#endif

// Reads one typed line into s, without its line end; at most s.size() characters are kept, the rest
// of the line is dropped. At the end of piped input the program ends with status 0.
void RdStr(std::span<char> s);
// Discards the rest of the current input line (what RdCard has not yet read); never waits.
void RdLn();

void WrStr(std::string_view s);
void WrChar(char ch);
// Ends the output line.
void WrLn();
// n in decimal in a field of |width| characters: right-aligned for width > 0, left-aligned for
// width < 0. A number wider than its field is written whole, or as question marks with ChopOff.
void WrCard(std::uint32_t n, std::int32_t width);
void WrInt(std::int32_t i, std::int32_t width);
// s in a field of width, aligned as for WrCard; sets OK (FALSE when ChopOff cut it).
void WrStrAdj(std::string_view s, std::int32_t width);
void WrCharRep(char ch, std::uint32_t n);

} // namespace IO
