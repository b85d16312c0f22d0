// The kit's file failures as a player meets them. Root reads every file and writes every folder, and
// CI runs as root: so these checks run as the user nobody in a child process (or as they are, when the
// tests already run as someone else), in the folder and in a replay, which must fail alike.
#include "gamekit/filesys.h"
#include "gamekit/fio.h"
#include "gamekit/platform/wavefile.h"
#include "gamekit/tests/files_fixture.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The child's exit status when it could not become the player: the test is skipped, not failed.
constexpr int CANNOT_SWITCH = 77;

class AsPlayer : public Kit::FilesTesting::Folder {
protected:
    // Runs checks as an unprivileged user: here when the tests do not run as root, else in a child
    // that has become nobody, whose failures are printed as it meets them.
    void Run(const std::function<void()>& checks)
    {
        if (::geteuid() != 0) {
            checks();
            return;
        }
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr)
            GTEST_SKIP() << "no user nobody to run the checks as, and as root they would prove nothing";
        const group* nogroup = ::getgrnam("nogroup");
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nogroup != nullptr ? nogroup->gr_gid : nobody->pw_gid;
        ASSERT_EQ(::chown(Directory().c_str(), uid, gid), 0) << std::strerror(errno);
        int reason[2] = {-1, -1};
        ASSERT_EQ(::pipe(reason), 0);
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0) << std::strerror(errno);
        if (child == 0) {
            ::close(reason[0]);
            const auto cannot = [&](const std::string& why) {
                const std::string line = why + ": " + std::strerror(errno);
                (void)!::write(reason[1], line.data(), line.size());
                ::_exit(CANNOT_SWITCH);
            };
            if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                ::setresuid(uid, uid, uid) != 0)
                cannot("cannot become the user nobody");
            if (::chdir(Directory().c_str()) != 0)
                cannot("the user nobody cannot enter the test folder " + Directory().string());
            checks();
            std::fflush(stdout);
            ::_exit(testing::Test::HasFailure() ? 1 : 0);
        }
        ::close(reason[1]);
        std::string why;
        char buffer[512];
        for (ssize_t n; (n = ::read(reason[0], buffer, sizeof buffer)) > 0;)
            why.append(buffer, static_cast<std::size_t>(n));
        ::close(reason[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == CANNOT_SWITCH)
            GTEST_SKIP() << why << "; the checks need an unprivileged user";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the checks as the user nobody failed (their failures are printed above), status " << status;
    }

    // The cases: an unreadable data file, a read-only high-score file, a read-only folder where the
    // game creates its file, a folder it may not enter. replay: the same through the overlay.
    static void Checks(bool replay)
    {
        SCOPED_TRACE(replay ? "in a replay" : "in the folder");
        Kit::OverlayTesting::Use(replay);
        FIO::IOcheck = false;
        const std::uint32_t denied = EACCES;

        WriteFile("titel.bmp", "BM");
        ASSERT_EQ(::chmod("titel.bmp", 0), 0);
        EXPECT_TRUE(FileSys::Exists("titel.bmp"));
        FIO::OpenRead("titel.bmp");
        EXPECT_EQ(FIO::IOresult(), denied);
        FIO::Open("titel.bmp");
        EXPECT_EQ(FIO::IOresult(), denied);
        std::vector<unsigned char> bytes;
        std::string error;
        EXPECT_FALSE(Platform::ReadWaveFile("titel.bmp", bytes, error));
        EXPECT_NE(error.find(std::strerror(EACCES)), std::string::npos) << error;

        WriteFile("highscore.dat", "table");
        ASSERT_EQ(::chmod("highscore.dat", 0444), 0);
        const FIO::File f = FIO::OpenRead("highscore.dat");
        EXPECT_EQ(FIO::IOresult(), 0u);
        EXPECT_EQ(FIO::RdChar(f), 't');
        FIO::Close(f);
        FIO::Open("highscore.dat");
        EXPECT_EQ(FIO::IOresult(), denied);
        FIO::Create("highscore.dat");
        EXPECT_EQ(FIO::IOresult(), denied);
        EXPECT_EQ(ReadFile("highscore.dat"), "table");

        fs::create_directory("locked");
        WriteFile("locked/old.dat", "old");
        ASSERT_EQ(::chmod("locked", 0555), 0);
        FIO::Create("locked/highscore.dat");
        EXPECT_EQ(FIO::IOresult(), denied);
        EXPECT_FALSE(FileSys::Exists("locked/highscore.dat"));
        EXPECT_FALSE(FileSys::Rename("locked/old.dat", "locked/new.dat"));
        EXPECT_FALSE(FileSys::Rename("highscore.dat", "locked/highscore.dat"));
        EXPECT_FALSE(FileSys::Remove("locked/old.dat"));
        EXPECT_TRUE(FileSys::Exists("locked/old.dat"));
        EXPECT_FALSE(FileSys::Exists("locked/new.dat"));

        fs::create_directory("closed");
        WriteFile("closed/bee4.bmp", "BM");
        ASSERT_EQ(::chmod("closed", 0), 0);
        EXPECT_FALSE(FileSys::Exists("closed/bee4.bmp"));
        FIO::OpenRead("closed\\bee4.bmp");
        EXPECT_EQ(FIO::IOresult(), denied);
        FIO::Create("closed/new.dat");
        EXPECT_EQ(FIO::IOresult(), denied);

        // Left so that whoever runs the tests can remove the folder.
        ::chmod("closed", 0755);
        ::chmod("locked", 0755);
        Kit::OverlayTesting::Use(false);
    }
};

TEST_F(AsPlayer, FilesThePlayerMayNotReadOrWriteFailAsInTheFolder)
{
    Run([] { Checks(false); });
}

TEST_F(AsPlayer, AReplayMeetsTheSameRefusals)
{
    Run([] { Checks(true); });
}

} // namespace
