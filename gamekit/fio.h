#pragma once
// Binary files by byte: no line-end translation, positions in bytes from the start of the file.
// Names are relative to the working directory, with every backslash read as a slash, and end at
// their first 0. Only a regular file opens: a folder, a FIFO or a device in its place fails at once
// as a missing file does. In a replay what the game writes stays the replay's own and the folder is
// left as it was (gamekit/internal/overlay.h). Game thread only.
//
// The end-of-file flag is FIO::EOF. The C library's macro of the same name is removed by this
// header and stays removed in every file that includes it, whatever the order of includes; such a
// file writes std::char_traits<char>::eof() where it needs the C value.
#include <cstdint>
#include <cstdio> // Included first, so that no later include brings the macro back.
#include <span>
#include <string_view>

#undef EOF

namespace FIO {

// An open file. A closed or never opened handle is safe to pass: the operation does nothing but set
// IOresult (and EOF for a read).
using File = std::uint32_t;

// The platform's sharing modes; only its default exists here.
enum class Sharing : std::uint8_t { ShareCompat };

// When TRUE, a failed Open, OpenRead or Create ends the program with a message naming the file.
// When FALSE it returns a handle that every operation refuses, and IOresult tells the failure.
inline bool IOcheck = true;
// Set by every read: TRUE when it found the end of the file (no byte read).
inline bool EOF = false;
inline bool OK = true;
inline bool ChopOff = false;
inline char PrefixChar = ' ';
inline char SuffixChar = ' ';
inline Sharing ShareMode = Sharing::ShareCompat;

// An existing file for reading and writing, positioned at 0.
File Open(std::string_view name);
// An existing file for reading only, positioned at 0.
File OpenRead(std::string_view name);
// A new or emptied file for reading and writing.
File Create(std::string_view name);
void Close(File f);
// The next byte; at the end of the file 0, with EOF set TRUE.
char RdChar(File f);
// Writes ch at the current position and moves past it.
void WrChar(File f, char ch);
// Writes the first n bytes of buf (at most buf.size()) at the current position.
void WrBin(File f, std::span<const char> buf, std::uint32_t n);
// Sets the position to pos bytes from the start; past the end is allowed (reads then meet the end).
void Seek(File f, std::uint32_t pos);
std::uint32_t GetPos(File f);
// 0 when the last operation went well; otherwise the platform's error number.
std::uint32_t IOresult();

} // namespace FIO
