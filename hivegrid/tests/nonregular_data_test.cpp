// The title picture a FIFO, a folder or a link to a device that never ends: the game stops at once
// with the kit's one line for a file it cannot open, instead of waiting on it or reading for ever.
#include "gamekit/tests/program_run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(NonRegularData, ATitlePictureThatIsNoFileEndsTheGameWithOneLine)
{
    const fs::path source = fs::path(GAMEKIT_HIVEGRID_SOURCE) / "data";
    const fs::path root = fs::path(testing::TempDir()) / ("hivegrid-nonregular-" + std::to_string(getpid()));
    fs::remove_all(root);
    const char* const kinds[] = {"a FIFO", "a folder", "/dev/zero", "/dev/urandom"};
    std::vector<ProgramRun::Started> runs;
    for (const char* kind : kinds) {
        const fs::path tree = root / std::to_string(runs.size());
        fs::create_directories(tree / "hivegrid");
        fs::create_directories(tree / "project");
        for (const char* picture : {"bee4.bmp", "bee4bis.bmp", "bee4tris.bmp"})
            fs::copy_file(source / picture, tree / "project" / picture);
        const fs::path title = tree / "project" / "titel.bmp";
        ASSERT_TRUE(ProgramRun::PlantNonRegular(title, kind)) << "the test needs " << kind;
        // Through a shell that hands the game's standard error to its output, where the line goes.
        runs.push_back(ProgramRun::Start("/bin/sh", tree / "hivegrid", "xbn", {}, {},
                                         {"-c", "exec \"$0\" 2>&1", GAMEKIT_HIVEGRID_PROGRAM}));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::string("titel.bmp as ") + kinds[i]);
        const ProgramRun::Result r = ProgramRun::Finish(runs[i], 60s);
        ASSERT_TRUE(r.ended) << "the game was held up";
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1) << "status " << r.status;
        EXPECT_NE(r.output.find("FIO.OpenRead: cannot open file ..\\project\\titel.bmp"), std::string::npos)
            << r.output;
    }
    fs::remove_all(root);
}

} // namespace
