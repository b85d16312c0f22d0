// The real program with all four of its pictures damaged the same way, one run per kind of damage
// (the runs overlap, each waits for the title animation): every run plays a whole game to its end
// dialog and ends cleanly within the normal time, saying what the reader says about the pictures.
#include "hivegrid_testing.h"

#include "gamekit/tests/program_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Kit::ProgramRun::ReadFile;
namespace fs = std::filesystem;

// The title animation is about ten seconds and the game a few more.
constexpr std::chrono::seconds LIMIT(90);
const char* const PICTURES[] = {"titel.bmp", "bee4bis.bmp", "bee4.bmp", "bee4tris.bmp"};

// To (1, 1), ENTER on every cell of the beginner field (one is a bee), then "n" in the end dialog;
// a mark on the way draws the small bee.
std::string Keys()
{
    // Past the title, beginner, the first cell, a step and a mark.
    return "xb\r30" + HivegridTesting::SweepBeginnerField() + "n";
}

std::string Name(const char* picture)
{
    return std::string("..\\project\\") + picture;
}

struct Damage {
    const char* what;
    bool missing;
    std::string (*make)(const std::string& good);
    // What the console must say about every picture drawn: its missing line, its refusal, or
    // nothing in particular (an empty file has width and height 0 and draws nothing).
    enum { NotThere, Refused, Quiet } says;
};

const Damage DAMAGES[] = {
    {"missing", true, nullptr, Damage::NotThere},
    {"empty", false, [](const std::string&) { return std::string(); }, Damage::Quiet},
    {"truncated", false,
     [](const std::string& good) { return good.substr(0, 118 + (good.size() - 118) / 3); }, Damage::Refused},
    {"absurd sizes", false,
     [](const std::string& good) {
         std::string s = good;
         s.replace(18, 2, "\xFF\xFF", 2);
         s.replace(22, 2, "\xFF\xFF", 2);
         return s;
     },
     Damage::Refused},
    {"random bytes", false,
     [](const std::string& good) { return Kit::ProgramRun::RandomBytes(good.size(), 11); }, Damage::Quiet},
};

TEST(DamagedData, EveryPictureDamagedTheGameStillPlaysToItsEnd)
{
    const fs::path source = fs::path(GAMEKIT_HIVEGRID_SOURCE) / "data";
    const fs::path root = fs::temp_directory_path() / ("hivegrid-damaged-" + std::to_string(getpid()));
    fs::remove_all(root);
    std::vector<Kit::ProgramRun::Started> runs;
    for (const Damage& d : DAMAGES) {
        const fs::path tree = root / d.what;
        fs::create_directories(tree / "hivegrid");
        fs::create_directories(tree / "project");
        for (const char* picture : PICTURES) {
            const std::string good = ReadFile(source / picture);
            ASSERT_GT(good.size(), 118u) << picture;
            if (!d.missing)
                std::ofstream(tree / "project" / picture, std::ios::binary) << d.make(good);
        }
        runs.push_back(Kit::ProgramRun::Start(GAMEKIT_HIVEGRID_PROGRAM, tree / "hivegrid", Keys()));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Damage& d = DAMAGES[i];
        SCOPED_TRACE(d.what);
        const Kit::ProgramRun::Result r = Kit::ProgramRun::Finish(runs[i], LIMIT);
        EXPECT_TRUE(Kit::ProgramRun::EndedCleanly(r)) << r.output;
        EXPECT_NE(r.output.find("boe"), std::string::npos) << "the end dialog was reached:\n" << r.output;
        // The small bee is drawn only when the mark lands on a covered cell, which the random
        // board decides; the other three pictures are drawn in every run.
        for (const char* picture : {"titel.bmp", "bee4bis.bmp", "bee4.bmp"}) {
            const std::string missing = "File " + Name(picture) + " does NOT exist!\n";
            const std::string refused =
                "Bitmap file " + Name(picture) + " is not a 16-colour bitmap... so cannot be drawn";
            EXPECT_EQ(r.output.find(missing) != std::string::npos, d.says == Damage::NotThere)
                << picture << "\n"
                << r.output;
            if (d.says != Damage::Quiet) {
                EXPECT_EQ(r.output.find(refused) != std::string::npos, d.says == Damage::Refused)
                    << picture << "\n"
                    << r.output;
            }
        }
    }
    fs::remove_all(root);
}

} // namespace
