// The real program with its data files damaged every way a player's disk can: each run still ends
// cleanly within its normal time, a damaged table shows the default one and is not overwritten, and
// a title picture that holds nothing shows no picture.
#include "blokaz3d/HighScore.h"
#include "gamekit/tests/program_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Kit::ProgramRun::Damage;
using Kit::ProgramRun::ReadFile;
using Kit::ProgramRun::WriteFile;
namespace fs = std::filesystem;

// Starting the game, one game quit at once, and leaving from the outro: a second or two normally.
constexpr std::chrono::seconds LIMIT(60);
const std::string KEYS = " q\x1b";

// Sizes no file of the game's has, where its format keeps them.
std::string AbsurdSizes(const std::string& good)
{
    std::string s = good;
    for (std::size_t at : {18u, 22u}) // The picture's width and height; in a table, a name.
        if (s.size() >= at + 4)
            s.replace(at, 4, "\xFF\xFF\xFF\x7F", 4);
    return s;
}

const std::vector<Damage> DAMAGES = Kit::ProgramRun::Damages(AbsurdSizes, 7);

class DamagedData : public testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("blokaz3d-damaged-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        picture = ReadFile(fs::path(BLOKAZ3D_DATA_DIR) / "Blokaz3D.bmp");
        ASSERT_FALSE(picture.empty());
    }
    void TearDown() override { fs::remove_all(root); }

    // A folder with the good picture (or the given one) and the given table file.
    fs::path Folder(const std::string& name, const std::string* bmp, bool withBmp, const std::string* table)
    {
        const fs::path f = root / name;
        fs::create_directories(f / "shots");
        if (withBmp)
            WriteFile(f / "Blokaz3D.bmp", bmp != nullptr ? *bmp : picture);
        if (table != nullptr)
            WriteFile(f / "highscore.dat", *table);
        return f;
    }
    static Kit::ProgramRun::Started Start(const fs::path& folder)
    {
        return Kit::ProgramRun::Start(BLOKAZ3D_PROGRAM, folder, KEYS, folder / "shots");
    }
    static std::string Shot(const fs::path& folder)
    {
        return ReadFile(folder / "shots" / "snapshot-001.png");
    }

    fs::path root;
    std::string picture;
};

// A table that differs from the default one in every entry, whole and valid.
std::string OwnTable()
{
    std::string records(HighScore::RECORDS_SIZE, '\0');
    for (std::size_t i = 0; i < HighScore::ENTRIES; ++i) {
        records.replace(HighScore::RECORD_SIZE * i, 4, "Own" + std::to_string(i));
        const std::uint32_t score = 9000 - 100 * static_cast<std::uint32_t>(i);
        for (std::size_t b = 0; b < 4; ++b)
            records[HighScore::RECORD_SIZE * i + HighScore::STORED_NAME + b] =
                static_cast<char>(score >> (8 * b));
    }
    const std::uint32_t sum = HighScore::Checksum16(records);
    for (std::size_t b = 0; b < 4; ++b)
        records.push_back(static_cast<char>(sum >> (8 * b)));
    return records;
}

TEST_F(DamagedData, TableFileDamagedShowsTheDefaultTableAndKeepsTheFile)
{
    // The outro with no file at all is the default table; with a whole file of our own it must
    // differ, or the comparison below proves nothing.
    const fs::path none = Folder("none", nullptr, true, nullptr);
    const std::string own = OwnTable();
    const fs::path whole = Folder("whole", nullptr, true, &own);
    std::vector<std::pair<const Damage*, fs::path>> damaged;
    std::vector<Kit::ProgramRun::Started> runs{Start(none), Start(whole)};
    for (const Damage& d : DAMAGES) {
        if (d.missing)
            continue; // That is the "none" run.
        const std::string bytes = d.make(own);
        damaged.emplace_back(&d, Folder(std::string("table-") + d.what, nullptr, true, &bytes));
        runs.push_back(Start(damaged.back().second));
    }
    std::vector<Kit::ProgramRun::Result> results;
    for (const Kit::ProgramRun::Started& s : runs)
        results.push_back(Kit::ProgramRun::Finish(s, LIMIT));
    ASSERT_TRUE(Kit::ProgramRun::EndedCleanly(results[0])) << results[0].output;
    ASSERT_TRUE(Kit::ProgramRun::EndedCleanly(results[1])) << results[1].output;
    const std::string defaults = Shot(none);
    ASSERT_FALSE(defaults.empty());
    ASSERT_NE(Shot(whole), defaults) << "a table of its own shows differently";
    EXPECT_FALSE(fs::exists(none / "highscore.dat")) << "the default table is not written";
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        const auto& [d, folder] = damaged[i];
        SCOPED_TRACE(d->what);
        EXPECT_TRUE(Kit::ProgramRun::EndedCleanly(results[i + 2])) << results[i + 2].output;
        EXPECT_EQ(Shot(folder), defaults) << "the outro shows the default table";
        EXPECT_EQ(ReadFile(folder / "highscore.dat"), d->make(own)) << "the damaged file is left alone";
    }
}

TEST_F(DamagedData, TitlePictureDamagedStillEndsCleanly)
{
    const std::string empty;
    const fs::path none = Folder("no-picture", &empty, false, nullptr);
    std::vector<std::pair<const Damage*, fs::path>> damaged;
    std::vector<Kit::ProgramRun::Started> runs{Start(none)};
    for (const Damage& d : DAMAGES) {
        if (d.missing)
            continue;
        const std::string bytes = d.make(picture);
        damaged.emplace_back(&d, Folder(std::string("picture-") + d.what, &bytes, true, nullptr));
        runs.push_back(Start(damaged.back().second));
    }
    std::vector<Kit::ProgramRun::Result> results;
    for (const Kit::ProgramRun::Started& s : runs)
        results.push_back(Kit::ProgramRun::Finish(s, LIMIT));
    ASSERT_TRUE(Kit::ProgramRun::EndedCleanly(results[0])) << results[0].output;
    const std::string noPicture = Shot(none);
    ASSERT_FALSE(noPicture.empty());
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        const auto& [d, folder] = damaged[i];
        SCOPED_TRACE(d->what);
        EXPECT_TRUE(Kit::ProgramRun::EndedCleanly(results[i + 1])) << results[i + 1].output;
        EXPECT_FALSE(Shot(folder).empty()) << "the game got to its outro";
        if (std::string(d->what) == "empty") {
            EXPECT_EQ(Shot(folder), noPicture) << "an empty file shows no picture";
        }
    }
}

} // namespace
