// The high-score table and its file, in a fresh working directory per test.
#include "blokaz3d/HighScore.h"
#include "blokaz3d/Util.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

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
