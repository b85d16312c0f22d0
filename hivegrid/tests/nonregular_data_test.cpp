// The title picture a FIFO, a folder or a link to a device that never ends: the game stops at once
// with the kit's one line for a file it cannot open, instead of waiting on it or reading for ever.
#include "gamekit/tests/program_run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(NonRegularData, ATitlePictureThatIsNoFileEndsTheGameWithOneLine)
{
    std::vector<Kit::ProgramRun::Planted> cases;
    for (const char* kind : {"a FIFO", "a folder", "/dev/zero", "/dev/urandom"})
        cases.push_back({fs::path("project") / "titel.bmp", kind});
    // The game's folder, with its pictures in the folder beside it.
    const auto fill = [](const fs::path& tree) {
        const fs::path source = fs::path(GAMEKIT_HIVEGRID_SOURCE) / "data";
        fs::create_directories(tree / "hivegrid");
        fs::create_directories(tree / "project");
        for (const char* picture : {"bee4.bmp", "bee4bis.bmp", "bee4tris.bmp"})
            fs::copy_file(source / picture, tree / "project" / picture);
    };
    // Through a shell that hands the game's standard error to its output, where the line goes.
    const auto start = [](const fs::path& tree) {
        return Kit::ProgramRun::Start("/bin/sh", tree / "hivegrid", "xbn", {}, {},
                                      {"-c", "exec \"$0\" 2>&1", GAMEKIT_HIVEGRID_PROGRAM});
    };
    const std::vector<Kit::ProgramRun::PlantedRun> runs =
        Kit::ProgramRun::RunWithPlanted("hivegrid", cases, fill, start, 60s);
    ASSERT_EQ(runs.size(), cases.size());
    for (const Kit::ProgramRun::PlantedRun& run : runs) {
        SCOPED_TRACE(run.what);
        const Kit::ProgramRun::Result& r = run.result;
        ASSERT_TRUE(r.ended) << "the game was held up";
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1) << "status " << r.status;
        EXPECT_NE(r.output.find("FIO.OpenRead: cannot open file ..\\project\\titel.bmp"), std::string::npos)
            << r.output;
    }
}

} // namespace
