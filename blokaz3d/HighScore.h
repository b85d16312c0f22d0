#pragma once
// The ten best games, best first, kept in "highscore.dat" in the working directory: 24 bytes per
// entry (20 name characters, the score as 4 little-endian bytes), then a 16-bit checksum as 4 bytes.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace HighScore {

// A name ends at its first 0 or fills the array; only characters 0 .. 19 are stored in the file.
using NameType = std::array<char, 21>;

struct HighScoreType {
    NameType Name{};
    std::uint32_t Score = 0; // 0 marks an empty entry.
};

constexpr std::size_t ENTRIES = 10;
constexpr std::size_t STORED_NAME = 20;
constexpr std::size_t RECORD_SIZE = 24;
constexpr std::size_t RECORDS_SIZE = ENTRIES * RECORD_SIZE; // 240
constexpr std::size_t FILE_SIZE = RECORDS_SIZE + 4;         // 244
constexpr std::string_view FILE_NAME = "highscore.dat";
// Where a save is written before it replaces the file, so that a failed save keeps the old table.
constexpr std::string_view TEMP_FILE_NAME = "highscore.dat.new";
// How long a save waits for another copy's save to finish before it goes ahead without the lock.
constexpr int LOCK_WAIT_MS = 3000;

// Ordered by descending score; entry 9 is the score to beat.
inline std::array<HighScoreType, ENTRIES> HighScore{};

// The built-in table.
void InitScore();
// The table from the file; the built-in one when the file is missing, short or damaged.
void GetScore();
// Writes the table to the file: into a temporary file first, which then replaces the old one.
// Another copy of the game in the same folder may have saved since this one loaded the table, so
// the table is read again (as GetScore reads it, under a lock on the folder) and the entries this
// copy added since are put into it in their turn; the result is both saved and kept in memory.
// FALSE when the save failed (the old file is then unchanged). Nobody is told; the table in
// memory keeps its entries.
bool PutScore();
bool IsHighScore(std::uint32_t Score);
// Inserts the entry at its place (above equal scores) and returns the place, or -1. PutScore
// saves it.
std::int32_t AddScore(const NameType& Name, std::uint32_t Score);
void InsertScore(const NameType& Name, std::uint32_t Score, std::uint32_t place);
std::uint32_t Checksum16(std::span<const char> Ar);
// A name from a text: at most 21 characters, the rest 0.
NameType MakeName(std::string_view text);
// The name up to its first 0.
std::string_view NameText(const NameType& name);

} // namespace HighScore
