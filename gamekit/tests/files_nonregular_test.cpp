// A FIFO, a device, a folder or a dangling link where a game expects a data file: every open fails
// at once as for a missing file, in a replay too, and nothing blocks or reads without end.
#include "gamekit/filesys.h"
#include "gamekit/fio.h"
#include "gamekit/platform/platform.h"
#include "gamekit/platform/wavefile.h"
#include "gamekit/tests/files_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class NonRegular : public Kit::FilesTesting::Folder {
protected:
    void SetUp() override
    {
        Kit::FilesTesting::Folder::SetUp();
        ASSERT_EQ(::mkfifo("fifo.dat", 0666), 0) << "the test needs a FIFO";
        fs::create_directory("folder.dat");
        fs::create_symlink("/dev/null", "null.dat");
        fs::create_symlink("/dev/zero", "zero.dat");
        fs::create_symlink("/dev/urandom", "urandom.dat");
        fs::create_symlink("gone.dat", "dangling.dat");
    }
};

struct Case {
    const char* name;
    bool exists;   // What FileSys.Exists says.
    int openError; // The IOresult of a failed Open or OpenRead.
};
const Case CASES[] = {
    {"fifo.dat", true, EINVAL}, {"folder.dat", true, EISDIR},  {"null.dat", true, EINVAL},
    {"zero.dat", true, EINVAL}, {"urandom.dat", true, EINVAL}, {"dangling.dat", false, ENOENT},
};

TEST_F(NonRegular, EveryOpenFailsAtOnceAsForAMissingFile)
{
    Kit::FilesTesting::Watchdog watchdog(20s);
    FIO::IOcheck = false;
    for (const bool replay : {false, true}) {
        Kit::OverlayTesting::Use(replay);
        for (const Case& c : CASES) {
            SCOPED_TRACE(std::string(c.name) + (replay ? " in a replay" : ""));
            watchdog.Doing(std::string("FileSys.Exists and FIO's opens of ") + c.name);
            EXPECT_EQ(FileSys::Exists(c.name), c.exists);
            for (const auto open : {FIO::Open, FIO::OpenRead}) {
                const FIO::File f = open(c.name);
                EXPECT_EQ(FIO::IOresult(), static_cast<std::uint32_t>(c.openError));
                FIO::RdChar(f);
                EXPECT_TRUE(FIO::EOF);
                EXPECT_NE(FIO::IOresult(), 0u) << "the handle of a failed open must be refused";
            }
            // Through a dangling link Create makes the file it points to, as the platform does.
            if (c.exists) {
                const FIO::File f = FIO::Create(c.name);
                EXPECT_EQ(FIO::IOresult(), static_cast<std::uint32_t>(c.openError));
                FIO::WrChar(f, 'x');
                EXPECT_NE(FIO::IOresult(), 0u);
            }
        }
    }
    EXPECT_TRUE(fs::is_fifo("fifo.dat")) << "a failed Create must leave what was there";
    EXPECT_TRUE(fs::is_directory("folder.dat"));
    EXPECT_FALSE(fs::exists("gone.dat"));
}

TEST_F(NonRegular, CheckedOpenEndsTheProgramNamingTheFile)
{
    Kit::FilesTesting::Watchdog watchdog(60s); // A death test starts the test program again.
    watchdog.Doing("FIO.OpenRead and FIO.Open of a FIFO with IOcheck TRUE");
    EXPECT_EXIT(FIO::OpenRead("fifo.dat"), testing::ExitedWithCode(1),
                "FIO\\.OpenRead: cannot open file fifo\\.dat");
    EXPECT_EXIT(FIO::Open("zero.dat"), testing::ExitedWithCode(1), "FIO\\.Open: cannot open file zero\\.dat");
}

TEST_F(NonRegular, SoundFilesAreRefusedWithAReason)
{
    Kit::FilesTesting::Watchdog watchdog(20s);
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        watchdog.Doing(std::string("reading the wave file ") + c.name);
        std::vector<unsigned char> bytes;
        std::string error;
        EXPECT_FALSE(Platform::ReadWaveFile(c.name, bytes, error));
        EXPECT_EQ(error.rfind(std::string("cannot open \"") + c.name + "\": ", 0), 0u) << error;
        EXPECT_TRUE(bytes.empty());
        error.clear();
        EXPECT_FALSE(Platform::PlayWave(c.name, false, error)) << "the headless platform's sound";
        EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    }
    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_FALSE(Platform::ReadWaveFile("fifo.dat", bytes, error));
    EXPECT_NE(error.find("no regular file"), std::string::npos) << error;
}

} // namespace
