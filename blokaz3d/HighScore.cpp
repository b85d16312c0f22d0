#include "blokaz3d/HighScore.h"

#include "blokaz3d/Util.h"
#include "gamekit/filesys.h"
#include "gamekit/fio.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
using Table = std::array<HighScoreType, ENTRIES>;

struct State {
    // The table as this copy last read or saved it, and the entries AddScore put in since, in turn:
    // what a save puts into the table as the file holds it then.
    Table loaded{};
    std::vector<HighScoreType> added;
};
State g;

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

void Defaults(Table& table)
{
    for (HighScoreType& entry : table)
        for (std::size_t i = 0; i < STORED_NAME; ++i)
            entry.Name[i] = 0;
    for (std::size_t i = 0; i < ENTRIES; ++i) {
        for (std::size_t c = 0; c < DEFAULTS[i].name.size(); ++c)
            table[i].Name[c] = DEFAULTS[i].name[c];
        table[i].Score = DEFAULTS[i].score;
    }
}

// The file's table into table, or the defaults; the 21st character of each name stays as it was.
void Load(Table& table)
{
    if (!FileSys::Exists(FILE_NAME)) {
        Defaults(table);
        return;
    }
    const FIO::File f = OpenQuietly(FILE_NAME, false);
    if (FIO::IOresult() != 0) {
        FIO::Close(f);
        Defaults(table);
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
        Defaults(table);
        return;
    }
    for (std::size_t i = 0; i < ENTRIES; ++i) {
        StrCpy(table[i].Name, 0, records, static_cast<std::uint32_t>(RECORD_SIZE * i), STORED_NAME);
        table[i].Score = StrLeToCard(Bytes(records, RECORD_SIZE * i + STORED_NAME));
    }
}

std::int32_t Place(const Table& table, std::uint32_t score)
{
    for (std::uint32_t i = 0; i < ENTRIES; ++i)
        if (table[i].Score <= score)
            return static_cast<std::int32_t>(i);
    return -1;
}

void Insert(Table& table, const HighScoreType& entry, std::uint32_t place)
{
    if (place >= ENTRIES)
        return;
    for (std::uint32_t i = ENTRIES - 1; i > place; --i)
        table[i] = table[i - 1];
    table[place] = entry;
}

// Held while a save reads the table again and replaces it, so that copies of the game in one folder
// save in turn. It is on the folder: a lock on the file itself would not hold across the rename that
// replaces it, and a lock file would stay behind. The lock goes with its process, so a killed game
// never keeps one. When it cannot be had (a folder that cannot be opened, a file system without
// locks, a copy stopped in the middle of its save) the save goes ahead as before.
class FolderLock {
public:
    FolderLock()
    {
        fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(LOCK_WAIT_MS);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= end) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // Closing lets go.
    }

private:
    int fd_ = -1;
};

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
    Defaults(HighScore);
    g.loaded = HighScore;
    g.added.clear();
}

void GetScore()
{
    Load(HighScore);
    g.loaded = HighScore;
    g.added.clear();
}

bool PutScore()
{
    const FolderLock lock;
    // The file as GetScore would read it now, read the same way in a recorded and a replayed session.
    Table merged = g.loaded;
    Load(merged);
    for (const HighScoreType& entry : g.added) {
        const std::int32_t place = Place(merged, entry.Score);
        if (place >= 0)
            Insert(merged, entry, static_cast<std::uint32_t>(place));
    }
    HighScore = merged;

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
    if (ok && FileSys::Rename(TEMP_FILE_NAME, FILE_NAME)) {
        g.loaded = merged;
        g.added.clear();
        return true;
    }
    FileSys::Remove(TEMP_FILE_NAME);
    return false;
}

bool IsHighScore(std::uint32_t Score)
{
    return Score >= HighScore[ENTRIES - 1].Score;
}

std::int32_t AddScore(const NameType& Name, std::uint32_t Score)
{
    const std::int32_t place = Place(HighScore, Score);
    if (place >= 0) {
        InsertScore(Name, Score, static_cast<std::uint32_t>(place));
        g.added.push_back({Name, Score});
    }
    return place;
}

void InsertScore(const NameType& Name, std::uint32_t Score, std::uint32_t place)
{
    Insert(HighScore, {Name, Score}, place);
}

} // namespace HighScore
