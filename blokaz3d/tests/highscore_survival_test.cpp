// The high-score table outlives the game: the program killed at moments spread around its save, a
// full disk and a read-only folder each leave a whole table (the old one or the new one), and two
// copies of the game in one folder both keep their entries.
#include "blokaz3d/HighScore.h"
#include "gamekit/tests/program_run.h"
#include "blokaz3d/Util.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#ifndef BLOKAZ3D_PROGRAM
#error "BLOKAZ3D_PROGRAM must name the game"
#endif
#ifndef BLOKAZ3D_DATA_DIR
#error "BLOKAZ3D_DATA_DIR must name the committed data folder"
#endif

namespace {

using Kit::ProgramRun::ReadFile;
using Kit::ProgramRun::WriteFile;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool ChecksumHolds(const std::string& file)
{
    return file.size() == HighScore::FILE_SIZE &&
           Util::StrLeToCard({file[240], file[241], file[242], file[243]}) ==
               HighScore::Checksum16(std::string_view(file).substr(0, HighScore::RECORDS_SIZE));
}

std::string NameAt(const std::string& file, std::size_t entry)
{
    const std::string raw = file.substr(HighScore::RECORD_SIZE * entry, HighScore::STORED_NAME);
    return raw.substr(0, raw.find('\0'));
}

class Folder : public testing::Test {
protected:
    void SetUp() override
    {
        home = fs::current_path();
        folder = fs::temp_directory_path() / ("blokaz3d-survive-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        fs::current_path(home);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }
    fs::path home;
    fs::path folder;
};

// Reads the game's output until text appears; false when the game ends or time runs out first.
bool WaitFor(int out, const std::string& text, std::string& seen)
{
    const auto end = Clock::now() + std::chrono::seconds(60);
    char buffer[4096];
    while (seen.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{out, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
            return false;
        const ssize_t n = read(out, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// The table starts as ten empty entries, so the score 0 of a game quit at once enters it; each round
// types a name of its own and kills the game after the Enter that saves it: as soon as the save has
// begun, a random moment after the Enter, or just after the save has ended.
TEST_F(Folder, GameKilledWhileSavingLeavesTheOldOrTheNewTable)
{
    fs::copy_file(fs::path(BLOKAZ3D_DATA_DIR) / "Blokaz3D.bmp", folder / "Blokaz3D.bmp");
    std::string zeros(HighScore::RECORDS_SIZE, '\0');
    WriteFile(folder / "highscore.dat", zeros + std::string("\xDC\xFE\0\0", 4));
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> delayUs(0, 6000);
    int keptOld = 0;
    int gotNew = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const std::string before = ReadFile(folder / "highscore.dat");
        const std::string name = "Ronde " + std::to_string(round);
        const Kit::ProgramRun::Started game =
            Kit::ProgramRun::StartWithInput(BLOKAZ3D_PROGRAM, folder, {"-v"});
        ASSERT_GT(game.pid, 0);
        std::string seen;
        const std::string start = " q";
        ASSERT_EQ(write(game.input, start.data(), start.size()), static_cast<ssize_t>(start.size()));
        const bool atName = WaitFor(game.output, "Launching Outro", seen);
        const std::string typed = name + "\r";
        const bool written =
            write(game.input, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
        const fs::path temp = folder / std::string(HighScore::TEMP_FILE_NAME);
        const auto end = Clock::now() + std::chrono::seconds(20);
        if (round % 3 == 0) {
            // Into the save itself: the moment its temporary file appears, or the file changes.
            while (!fs::exists(temp) && ReadFile(folder / "highscore.dat") == before && Clock::now() < end) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random) / 20));
        } else if (round % 3 == 1) {
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        } else {
            // Just after the save, however slow the machine: the new table must be whole.
            while (ReadFile(folder / "highscore.dat") == before && Clock::now() < end) {
            }
        }
        kill(game.pid, SIGKILL);
        int status = 0;
        waitpid(game.pid, &status, 0);
        close(game.input);
        close(game.output);
        ASSERT_TRUE(atName && written) << seen;

        const std::string after = ReadFile(folder / "highscore.dat");
        if (after == before) {
            ++keptOld;
            continue;
        }
        ++gotNew;
        ASSERT_TRUE(ChecksumHolds(after)) << "a damaged table was left";
        EXPECT_EQ(NameAt(after, 0), name + "_") << "the entry keeps its cursor";
        EXPECT_EQ(after.substr(HighScore::RECORD_SIZE, HighScore::RECORD_SIZE * 9),
                  before.substr(0, HighScore::RECORD_SIZE * 9))
            << "the old entries move down by one";
    }
    EXPECT_GE(gotNew, 10) << "every third kill waits for the save to end";
    std::cout << "kills survived: " << keptOld + gotNew << " (old table " << keptOld << ", new " << gotNew
              << ")\n";
}

// Two copies of the game in one folder, both started before either ends, each loading the table and
// then entering a score: the second save keeps the first one's entry, and puts its own above it (the
// same score, saved later).
TEST_F(Folder, TwoCopiesInOneFolderKeepBothEntries)
{
    fs::copy_file(fs::path(BLOKAZ3D_DATA_DIR) / "Blokaz3D.bmp", folder / "Blokaz3D.bmp");
    // One entry to stay on top; the nine empty ones take a game quit at once (score 0).
    std::string records(HighScore::RECORDS_SIZE, '\0');
    records.replace(0, 4, "Oud\0", 4);
    records.replace(20, 4, "\x14\0\0\0", 4);
    const Util::Le4 sum = Util::CardToStrLe(HighScore::Checksum16(records));
    WriteFile(folder / "highscore.dat", records + std::string(sum.begin(), sum.end()));

    struct Copy {
        Kit::ProgramRun::Started game;
        std::string seen;
    };
    Copy copies[2];
    for (Copy& c : copies) {
        c.game = Kit::ProgramRun::StartWithInput(BLOKAZ3D_PROGRAM, folder, {"-v"});
        ASSERT_GT(c.game.pid, 0);
    }
    // Both games played and quit, both at their name entry with the table as it was loaded.
    for (Copy& c : copies) {
        ASSERT_EQ(write(c.game.input, " q", 2), 2);
        ASSERT_TRUE(WaitFor(c.game.output, "Launching Outro", c.seen)) << c.seen;
    }
    const std::string names[2] = {"Eerste", "Tweede"};
    for (int i = 0; i < 2; ++i) {
        const std::string before = ReadFile(folder / "highscore.dat");
        const std::string typed = names[i] + "\rq";
        ASSERT_EQ(write(copies[i].game.input, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        close(copies[i].game.input);
        const Kit::ProgramRun::Result r = Kit::ProgramRun::Finish(copies[i].game, std::chrono::seconds(60));
        ASSERT_TRUE(Kit::ProgramRun::EndedCleanly(r)) << r.output;
        ASSERT_NE(ReadFile(folder / "highscore.dat"), before) << names[i] << " saved nothing";
    }
    const std::string after = ReadFile(folder / "highscore.dat");
    ASSERT_TRUE(ChecksumHolds(after));
    EXPECT_EQ(NameAt(after, 0), "Oud");
    EXPECT_EQ(NameAt(after, 1), "Tweede_") << "the later save of an equal score above";
    EXPECT_EQ(NameAt(after, 2), "Eerste_") << "the first copy's entry is kept";
    EXPECT_EQ(NameAt(after, 3), "");
    EXPECT_FALSE(fs::exists(folder / std::string(HighScore::TEMP_FILE_NAME)));
}

// A save that cannot be completed leaves the file as it was and the new entry in memory.
TEST_F(Folder, SaveThatCannotCompleteKeepsTheOldTable)
{
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        void (*prepare)(const fs::path& folder);
        bool needsUser; // Permissions do not hold back root.
    };
    const Case cases[] = {
        {"a full disk",
         [](const fs::path& f) {
             fs::create_symlink("/dev/full", f / std::string(HighScore::TEMP_FILE_NAME));
         },
         false},
        {"a read-only folder",
         [](const fs::path& f) {
             fs::permissions(f, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsUser && root) {
            std::cout << "skipped as root: " << c.what << "\n";
            continue;
        }
        fs::current_path(folder);
        HighScore::InitScore();
        ASSERT_TRUE(HighScore::PutScore());
        const std::string before = ReadFile("highscore.dat");
        c.prepare(folder);
        HighScore::AddScore(HighScore::MakeName("Vol"), 9999);
        EXPECT_FALSE(HighScore::PutScore());
        EXPECT_EQ(ReadFile("highscore.dat"), before);
        EXPECT_EQ(HighScore::NameText(HighScore::HighScore[0].Name), "Vol");
        HighScore::GetScore();
        EXPECT_EQ(HighScore::HighScore[0].Score, 5370u) << "the old table loads back";
        fs::current_path(home);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove_all(entry.path());
    }
}

} // namespace
