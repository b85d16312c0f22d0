// The high-score table and its file, in a fresh working directory per test.
#include "blokaz3d/HighScore.h"
#include "blokaz3d/Util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using HighScore::HighScore;
using HighScore::MakeName;

class HighScoreFile : public testing::Test {
protected:
    void SetUp() override
    {
        home = fs::current_path();
        folder = fs::temp_directory_path() / ("blokaz3d-hs-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
        HighScore = {};
    }
    void TearDown() override
    {
        fs::current_path(home);
        fs::remove_all(folder);
    }
    static std::string ReadFile(const std::string& name = "highscore.dat")
    {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void WriteFile(const std::string& bytes, const std::string& name = "highscore.dat")
    {
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    }
    // 240 record bytes and their checksum.
    static std::string WithChecksum(std::string records)
    {
        const Util::Le4 sum = Util::CardToStrLe(HighScore::Checksum16(records));
        return records + std::string(sum.begin(), sum.end());
    }
    using Entries = std::vector<std::pair<std::string, std::uint32_t>>;
    // A file holding these entries, best first, the rest of the ten empty.
    static std::string FileOf(const Entries& entries)
    {
        std::string records(HighScore::RECORDS_SIZE, '\0');
        for (std::size_t i = 0; i < entries.size(); ++i) {
            records.replace(24 * i, entries[i].first.size(), entries[i].first);
            const Util::Le4 score = Util::CardToStrLe(entries[i].second);
            records.replace(24 * i + 20, 4, score.data(), 4);
        }
        return WithChecksum(records);
    }
    // The non-empty entries of a file, or of the table in memory.
    static Entries EntriesOf(const std::string& file)
    {
        Entries entries;
        for (std::size_t i = 0; i < HighScore::ENTRIES; ++i) {
            const std::string name = file.substr(24 * i, 20);
            const std::uint32_t score =
                Util::StrLeToCard({file[24 * i + 20], file[24 * i + 21], file[24 * i + 22], file[24 * i + 23]});
            if (score != 0)
                entries.emplace_back(name.substr(0, name.find('\0')), score);
        }
        return entries;
    }
    static Entries EntriesInMemory()
    {
        Entries entries;
        for (const auto& entry : HighScore)
            if (entry.Score != 0)
                entries.emplace_back(std::string(HighScore::NameText(entry.Name)), entry.Score);
        return entries;
    }
    static std::set<std::string> FilesHere()
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator("."))
            names.insert(entry.path().filename().string());
        return names;
    }
    static bool IsDefaultTable()
    {
        return HighScore[0].Score == 5370 && HighScore[9].Score == 1050 &&
               HighScore::NameText(HighScore[4].Name) == "Kubuskoning";
    }
    fs::path home, folder;
};

TEST_F(HighScoreFile, DefaultTableWithoutAFile)
{
    HighScore::GetScore();
    EXPECT_TRUE(IsDefaultTable());
    EXPECT_FALSE(HighScore::IsHighScore(1049));
    EXPECT_TRUE(HighScore::IsHighScore(1050));
    for (std::size_t i = 1; i < HighScore.size(); ++i)
        EXPECT_GE(HighScore[i - 1].Score, HighScore[i].Score) << i;
    EXPECT_FALSE(fs::exists("highscore.dat")) << "the defaults are not written";
}

TEST_F(HighScoreFile, InsertingAScore)
{
    HighScore::InitScore();
    EXPECT_EQ(HighScore::AddScore(MakeName("Ann"), 3000), 4);
    EXPECT_EQ(HighScore[3].Score, 3740u);
    EXPECT_EQ(HighScore::NameText(HighScore[4].Name), "Ann");
    EXPECT_EQ(HighScore[5].Score, 2220u);
    EXPECT_EQ(HighScore[9].Score, 1180u) << "1050 drops out";
    EXPECT_FALSE(HighScore::IsHighScore(1179));

    EXPECT_EQ(HighScore::AddScore(MakeName("Bob"), 2220), 5) << "above the equal score";
    EXPECT_EQ(HighScore::NameText(HighScore[5].Name), "Bob");
    EXPECT_EQ(HighScore::NameText(HighScore[6].Name), "Kubuskoning");

    const auto before = HighScore;
    EXPECT_EQ(HighScore::AddScore(MakeName("Cy"), 100), -1);
    EXPECT_EQ(HighScore::NameText(HighScore[9].Name), HighScore::NameText(before[9].Name));
    EXPECT_EQ(HighScore[9].Score, before[9].Score);

    EXPECT_EQ(HighScore::AddScore(MakeName("Top"), 9999), 0);
    EXPECT_EQ(HighScore[1].Score, 5370u);
}

TEST_F(HighScoreFile, SavedFileFormat)
{
    HighScore::InitScore();
    ASSERT_TRUE(HighScore::PutScore());
    const std::string bytes = ReadFile();
    ASSERT_EQ(bytes.size(), 244u);
    EXPECT_EQ(bytes.substr(0, 20), std::string("Mara Keldervos") + std::string(6, '\0'));
    EXPECT_EQ(bytes.substr(20, 4), std::string("\xFA\x14\x00\x00", 4)) << "5370, little-endian";
    EXPECT_EQ(bytes.substr(24 * 9, 10), "Bea Roskam");
    EXPECT_EQ(bytes.substr(24 * 9 + 20, 4), std::string("\x1A\x04\x00\x00", 4)) << "1050";
    const Util::Le4 sum = Util::CardToStrLe(HighScore::Checksum16(bytes.substr(0, 240)));
    EXPECT_EQ(bytes.substr(240), std::string(sum.begin(), sum.end()));
    EXPECT_EQ(bytes.substr(242), std::string(2, '\0'));
    EXPECT_FALSE(fs::exists(std::string(HighScore::TEMP_FILE_NAME)));
}

TEST_F(HighScoreFile, ChecksumCases)
{
    EXPECT_EQ(HighScore::Checksum16(std::string(240, '\0')), 65244u);
    EXPECT_EQ(HighScore::Checksum16(std::string("\xFF\x01", 2)), 65245u) << "the first byte never counts";
    EXPECT_EQ(HighScore::Checksum16(std::string(240, '\xFF')), (65244u + 255u * 239u * 240u / 2u) % 65536u);

    HighScore::InitScore();
    HighScore::AddScore(MakeName("Ann"), 9000); // A table unlike the default one.
    ASSERT_TRUE(HighScore::PutScore());
    const std::string good = ReadFile();
    struct Case {
        const char* what;
        std::string bytes;
        const char* firstName; // Entry 0 after the load; "Mara Keldervos" for the default table.
    };
    std::string byte0 = good, byte1 = good, byte239 = good, sum = good;
    byte0[0] = 'X';
    byte1[1] ^= 1;
    byte239[239] ^= 0x40;
    sum[241] ^= 1;
    const Case cases[] = {
        {"unchanged", good, "Ann"},
        {"byte 0 changed", byte0, "Xnn"},
        {"byte 1 changed", byte1, "Mara Keldervos"},
        {"byte 239 changed", byte239, "Mara Keldervos"},
        {"checksum changed", sum, "Mara Keldervos"},
        {"short file", good.substr(0, 200), "Mara Keldervos"},
        {"records without checksum", good.substr(0, 240), "Mara Keldervos"},
        {"empty file", "", "Mara Keldervos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.bytes);
        HighScore = {};
        HighScore::GetScore();
        EXPECT_EQ(HighScore::NameText(HighScore[0].Name), c.firstName);
        const bool accepted = std::string(c.firstName) != "Mara Keldervos";
        EXPECT_EQ(HighScore[0].Score, accepted ? 9000u : 5370u);
        EXPECT_EQ(HighScore[9].Score, accepted ? 1180u : 1050u);
    }
}

TEST_F(HighScoreFile, AllZeroRecordsAreTenEmptyEntries)
{
    WriteFile(std::string(240, '\0') + std::string("\xDC\xFE\x00\x00", 4));
    HighScore::InitScore();
    HighScore::GetScore();
    for (const auto& entry : HighScore) {
        EXPECT_EQ(entry.Score, 0u);
        EXPECT_EQ(HighScore::NameText(entry.Name), "");
    }
    EXPECT_TRUE(HighScore::IsHighScore(0));
    EXPECT_EQ(HighScore::AddScore(MakeName("Ann_"), 0), 0);
}

TEST_F(HighScoreFile, LongNameKeepsTwentyCharacters)
{
    HighScore::InitScore();
    HighScore::NameType name = MakeName("abcdefghijklmnopqrst_"); // 20 typed and the cursor.
    ASSERT_EQ(HighScore::AddScore(name, 6000), 0);
    ASSERT_TRUE(HighScore::PutScore());
    const std::string bytes = ReadFile();
    EXPECT_EQ(bytes.substr(0, 24), std::string("abcdefghijklmnopqrst\x70\x17\x00\x00", 24));
    HighScore = {};
    HighScore::GetScore();
    EXPECT_EQ(HighScore::NameText(HighScore[0].Name), "abcdefghijklmnopqrst");
    EXPECT_EQ(HighScore[0].Score, 6000u);
    EXPECT_EQ(HighScore[1].Score, 5370u);
}

TEST_F(HighScoreFile, FailedSaveKeepsTheOldFile)
{
    HighScore::InitScore();
    ASSERT_TRUE(HighScore::PutScore());
    const std::string before = ReadFile();
    fs::create_directory(std::string(HighScore::TEMP_FILE_NAME)); // The temporary file cannot be made.
    HighScore::AddScore(MakeName("Ann"), 9000);
    EXPECT_FALSE(HighScore::PutScore());
    EXPECT_EQ(ReadFile(), before);
    EXPECT_EQ(HighScore::NameText(HighScore[0].Name), "Ann") << "the table in memory keeps the entry";
}

// Another copy of the game in the same folder saved while this one played: this copy's save puts its
// own entries into the table as the file holds it then, at their places (above equal scores), ten
// at most, and what the other copy pushed out stays out.
TEST_F(HighScoreFile, SaveMergesWhatAnotherCopySavedMeanwhile)
{
    const Entries defaults = {{"Mara Keldervos", 5370}, {"Mara Keldervos", 4240}, {"Mara Keldervos", 4170},
                              {"Tobe Wardijk", 3740},   {"Kubuskoning", 2220},    {"Mara Keldervos", 2120},
                              {"Tobe Wardijk", 2030},   {"Fien Oudekerk", 1730},  {"Lot Hazelbeek", 1180},
                              {"Bea Roskam", 1050}};
    // The defaults with entries put in at the given places, the last ones dropping out.
    const auto with = [&](std::vector<std::pair<std::size_t, std::pair<std::string, std::uint32_t>>> put) {
        Entries table = defaults;
        for (const auto& [place, entry] : put) {
            table.insert(table.begin() + static_cast<std::ptrdiff_t>(place), entry);
            table.resize(10);
        }
        return table;
    };
    const Entries otherPushedTwoOut = with({{0, {"Ada", 6000}}, {2, {"Bas", 5000}}});
    struct Case {
        const char* what;
        const char* start; // The table both copies loaded: "" for no file (the defaults).
        // What the other copy left: "same", "removed", "damaged", "fifo", "huge" (its table and 8 MiB
        // after it) or "saved".
        const char* other;
        Entries otherTable;
        Entries mine; // Added by this copy, in turn.
        Entries expected;
    };
    const Case cases[] = {
        {"the other copy's entry beside this one's", "", "saved", with({{4, {"Other", 3000}}}),
         {{"Mine", 2000}}, with({{4, {"Other", 3000}}, {8, {"Mine", 2000}}})},
        {"entries the other copy pushed out stay out, this one's too low now", "", "saved", otherPushedTwoOut,
         {{"Mine", 1100}}, otherPushedTwoOut},
        {"this copy's entry pushes out the other copy's lowest", "", "saved", otherPushedTwoOut,
         {{"Mine", 1800}}, [&] {
             Entries t = otherPushedTwoOut;
             t[9] = {"Mine", 1800};
             return t;
         }()},
        {"an equal score: the later save above", "", "saved", with({{3, {"Other", 3740}}}), {{"Mine", 3740}},
         with({{3, {"Other", 3740}}, {3, {"Mine", 3740}}})},
        {"two entries of this copy keep their order", "", "saved", with({{4, {"Other", 3000}}}),
         {{"First", 2500}, {"Second", 2500}}, with({{4, {"Other", 3000}}, {5, {"Second", 2500}}, {6, {"First", 2500}}})},
        {"a file unchanged: the table as this copy has it", "defaults+Start", "same", {}, {{"Mine", 2000}},
         with({{0, {"Start", 6000}}, {8, {"Mine", 2000}}})},
        {"a file removed meanwhile reads as the built-in table", "defaults+Start", "removed", {},
         {{"Mine", 2000}}, with({{7, {"Mine", 2000}}})},
        {"a file damaged meanwhile reads as the built-in table", "defaults+Start", "damaged", {},
         {{"Mine", 2000}}, with({{7, {"Mine", 2000}}})},
        {"a FIFO in its place reads as the built-in table at once", "defaults+Start", "fifo", {},
         {{"Mine", 2000}}, with({{7, {"Mine", 2000}}})},
        {"a huge file: its first 244 bytes are the table", "", "huge", with({{4, {"Other", 3000}}}),
         {{"Mine", 2000}}, with({{4, {"Other", 3000}}, {8, {"Mine", 2000}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("highscore.dat");
        if (std::string(c.start) != "")
            WriteFile(FileOf(with({{0, {"Start", 6000}}})));
        HighScore = {};
        HighScore::GetScore();
        for (const auto& [name, score] : c.mine)
            ASSERT_GE(HighScore::AddScore(MakeName(name), score), 0) << name << " enters this copy's table";
        const std::string other = c.other;
        if (other == "saved")
            WriteFile(FileOf(c.otherTable));
        else if (other == "removed")
            fs::remove("highscore.dat");
        else if (other == "damaged")
            WriteFile(std::string(100, 'x'));
        else if (other == "fifo")
            ASSERT_TRUE(fs::remove("highscore.dat") && mkfifo("highscore.dat", 0600) == 0);
        else if (other == "huge")
            WriteFile(FileOf(c.otherTable) + std::string(8 << 20, 'x'));
        ASSERT_TRUE(HighScore::PutScore());
        ASSERT_TRUE(fs::is_regular_file("highscore.dat"));
        const std::string saved = ReadFile();
        ASSERT_EQ(saved.size(), HighScore::FILE_SIZE);
        EXPECT_EQ(EntriesOf(saved), c.expected);
        EXPECT_EQ(EntriesInMemory(), c.expected) << "the table in memory is the one saved";
        EXPECT_EQ(FilesHere(), std::set<std::string>{"highscore.dat"}) << "no lock or temporary file is left";
    }
}

// An entry is put into the table once: a second save of this copy, after another copy's, adds only
// what came since the first.
TEST_F(HighScoreFile, ASavedEntryIsNotAddedAgain)
{
    HighScore::GetScore();
    HighScore::AddScore(MakeName("Mine"), 3000);
    ASSERT_TRUE(HighScore::PutScore());
    Entries other = EntriesOf(ReadFile());
    other.insert(other.begin() + 5, {"Other", 2500});
    other.resize(10);
    WriteFile(FileOf(other));
    HighScore::AddScore(MakeName("Again"), 2400);
    ASSERT_TRUE(HighScore::PutScore());
    const Entries expected = {{"Mara Keldervos", 5370}, {"Mara Keldervos", 4240}, {"Mara Keldervos", 4170},
                              {"Tobe Wardijk", 3740},   {"Mine", 3000},           {"Other", 2500},
                              {"Again", 2400},          {"Kubuskoning", 2220},    {"Mara Keldervos", 2120},
                              {"Tobe Wardijk", 2030}};
    EXPECT_EQ(EntriesOf(ReadFile()), expected);
}

// The folder's lock, as another copy in the middle of its save holds it.
class HeldLock {
public:
    HeldLock() : fd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) { held = fd_ >= 0 && flock(fd_, LOCK_EX) == 0; }
    ~HeldLock() { Free(); }
    void Free()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
    bool held = false;

private:
    int fd_;
};

// A save waits for another copy's save to end, and then reads what that one wrote.
TEST_F(HighScoreFile, ASaveWaitsForTheOtherCopysSave)
{
    HighScore::GetScore();
    HighScore::AddScore(MakeName("Mine"), 2000);
    HeldLock other;
    ASSERT_TRUE(other.held);
    bool saved = false;
    std::thread save([&] { saved = HighScore::PutScore(); });
    // Well within the save's patience (LOCK_WAIT_MS), the other copy writes its table and lets go.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Entries otherTable = {{"Other", 9000}};
    WriteFile(FileOf(otherTable));
    other.Free();
    save.join();
    ASSERT_TRUE(saved);
    EXPECT_EQ(EntriesOf(ReadFile()), (Entries{{"Other", 9000}, {"Mine", 2000}}))
        << "the save went ahead while the other copy held the lock (or waited less than 100 ms)";
}

// A lock never let go (a copy stopped in its save) delays a save but does not lose it.
TEST_F(HighScoreFile, ALockNeverFreedDoesNotStopTheSave)
{
    HighScore::GetScore();
    HighScore::AddScore(MakeName("Mine"), 9000);
    HeldLock stuck;
    ASSERT_TRUE(stuck.held);
    EXPECT_TRUE(HighScore::PutScore());
    EXPECT_EQ(EntriesOf(ReadFile()).front(), (std::pair<std::string, std::uint32_t>{"Mine", 9000}));
}

// A process saving two tables in turn is killed at moments spread over its saves; every time the
// file left behind holds one of the two tables whole.
TEST_F(HighScoreFile, SaveKilledMidwayLeavesAValidTable)
{
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (std::uint32_t i = 0;; ++i) {
                HighScore::InitScore();
                if (i % 2 == 1)
                    HighScore::AddScore(MakeName("Killed"), 8000);
                HighScore::PutScore();
            }
        }
        // The first save has happened once the file exists; then kill at a different moment.
        for (int wait = 0; wait < 2000 && !fs::exists("highscore.dat"); ++wait)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        std::this_thread::sleep_for(std::chrono::microseconds(137 * round));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(fs::exists("highscore.dat"));
        HighScore = {};
        HighScore::GetScore();
        const std::string bytes = ReadFile();
        ASSERT_EQ(bytes.size(), 244u);
        EXPECT_EQ(Util::StrLeToCard({bytes[240], bytes[241], bytes[242], bytes[243]}),
                  HighScore::Checksum16(bytes.substr(0, 240)));
        EXPECT_TRUE(HighScore[0].Score == 5370 || HighScore[0].Score == 8000);
    }
}

} // namespace
