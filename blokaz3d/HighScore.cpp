#include "blokaz3d/HighScore.h"

#include "blokaz3d/Util.h"
#include "gamekit/filesys.h"
#include "gamekit/fio.h"

#include <cstdio>
#include <string>

using Util::CardToStrLe;
using Util::Le4;
using Util::StrConcatenateEx;
using Util::StrCpy;
using Util::StrLeToCard;

namespace HighScore {
namespace {

struct DefaultEntry {
    std::string_view name;
    std::uint32_t score;
};
constexpr std::array<DefaultEntry, ENTRIES> DEFAULTS = {{
    {"Mara Keldervos", 5370},
    {"Mara Keldervos", 4240},
    {"Mara Keldervos", 4170},
    {"Tobe Wardijk", 3740},
    {"Kubuskoning", 2220},
    {"Mara Keldervos", 2120},
    {"Tobe Wardijk", 2030},
    {"Fien Oudekerk", 1730},
    {"Lot Hazelbeek", 1180},
    {"Bea Roskam", 1050},
}};

using Records = std::array<char, RECORDS_SIZE>;

Le4 Bytes(const Records& records, std::size_t at)
{
    return {records[at], records[at + 1], records[at + 2], records[at + 3]};
}

// Opening or creating must not end the program: the callers have fallbacks.
FIO::File OpenQuietly(std::string_view name, bool create)
{
    const bool check = FIO::IOcheck;
    FIO::IOcheck = false;
    const FIO::File f = create ? FIO::Create(name) : FIO::OpenRead(name);
    FIO::IOcheck = check;
    return f;
}

} // namespace

NameType MakeName(std::string_view text)
{
    NameType name{};
    for (std::size_t i = 0; i < name.size() && i < text.size(); ++i)
        name[i] = text[i];
    return name;
}

std::string_view NameText(const NameType& name)
{
    std::size_t n = 0;
    while (n < name.size() && name[n] != 0)
        ++n;
    return {name.data(), n};
}

std::uint32_t Checksum16(std::span<const char> Ar)
{
    std::uint32_t crc = 0xFEDC;
    for (std::size_t i = 0; i < Ar.size(); ++i) {
        crc += static_cast<std::uint32_t>(i) * static_cast<unsigned char>(Ar[i]);
        // One subtraction is enough while i * 255 stays below 65536, as it does for 240 bytes.
        if (crc > 0xFFFF)
            crc -= 0x10000;
    }
    return crc;
}

void InitScore()
{
    for (HighScoreType& entry : HighScore)
        for (std::size_t i = 0; i < STORED_NAME; ++i)
            entry.Name[i] = 0;
    for (std::size_t i = 0; i < ENTRIES; ++i) {
        for (std::size_t c = 0; c < DEFAULTS[i].name.size(); ++c)
            HighScore[i].Name[c] = DEFAULTS[i].name[c];
        HighScore[i].Score = DEFAULTS[i].score;
    }
}

void GetScore()
{
    if (!FileSys::Exists(FILE_NAME)) {
        InitScore();
        return;
    }
    const FIO::File f = OpenQuietly(FILE_NAME, false);
    if (FIO::IOresult() != 0) {
        FIO::Close(f);
        InitScore();
        return;
    }
    // A short file reads as 0 bytes past its end and then fails the checksum.
    Records records{};
    for (char& c : records)
        c = FIO::RdChar(f);
    Le4 sum{};
    for (char& c : sum)
        c = FIO::RdChar(f);
    FIO::Close(f);
    if (StrLeToCard(sum) != Checksum16(records)) {
        InitScore();
        return;
    }
    for (std::size_t i = 0; i < ENTRIES; ++i) {
        StrCpy(HighScore[i].Name, 0, records, static_cast<std::uint32_t>(RECORD_SIZE * i), STORED_NAME);
        HighScore[i].Score = StrLeToCard(Bytes(records, RECORD_SIZE * i + STORED_NAME));
    }
}

bool PutScore()
{
    std::array<char, FILE_SIZE> file{};
    for (std::size_t i = 0; i < ENTRIES; ++i) {
        const auto at = static_cast<std::uint32_t>(RECORD_SIZE * i);
        StrConcatenateEx(file, at, HighScore[i].Name, STORED_NAME);
        StrConcatenateEx(file, at + STORED_NAME, CardToStrLe(HighScore[i].Score), 4);
    }
    const std::uint32_t sum = Checksum16(std::span<const char>(file).first(RECORDS_SIZE));
    StrConcatenateEx(file, RECORDS_SIZE, CardToStrLe(sum), 4);

    const FIO::File f = OpenQuietly(TEMP_FILE_NAME, true);
    bool ok = FIO::IOresult() == 0;
    if (ok) {
        FIO::WrBin(f, file, FILE_SIZE);
        ok = FIO::IOresult() == 0;
    }
    FIO::Close(f);
    ok = ok && FIO::IOresult() == 0;
    const std::string temp(TEMP_FILE_NAME);
    if (ok && std::rename(temp.c_str(), std::string(FILE_NAME).c_str()) == 0)
        return true;
    std::remove(temp.c_str());
    return false;
}

bool IsHighScore(std::uint32_t Score)
{
    return Score >= HighScore[ENTRIES - 1].Score;
}

std::int32_t AddScore(const NameType& Name, std::uint32_t Score)
{
    for (std::uint32_t i = 0; i < ENTRIES; ++i)
        if (HighScore[i].Score <= Score) {
            InsertScore(Name, Score, i);
            return static_cast<std::int32_t>(i);
        }
    return -1;
}

void InsertScore(const NameType& Name, std::uint32_t Score, std::uint32_t place)
{
    if (place >= ENTRIES)
        return;
    for (std::uint32_t i = ENTRIES - 1; i > place; --i)
        HighScore[i] = HighScore[i - 1];
    HighScore[place] = {Name, Score};
}

} // namespace HighScore
