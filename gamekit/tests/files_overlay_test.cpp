// A replay's writes: the game sees its files as it would in the folder (what it wrote reads back,
// what it removed is missing, renames move), while the folder itself stays as it was and nothing is
// left on disk.
#include "gamekit/filesys.h"
#include "gamekit/fio.h"
#include "gamekit/tests/files_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr const char* MISSING = "<missing>";

// A folder's files and their bytes, below it.
std::map<std::string, std::string> Contents(const fs::path& folder)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        found[name] = entry.is_directory() ? "<folder>" : Kit::FilesTesting::Folder::ReadFile(entry.path());
    }
    return found;
}

// What the game's calls report: a file's bytes through FIO (MISSING when OpenRead fails), whether it
// exists, whether a change went well.
std::string Read(const std::string& name)
{
    const FIO::File f = FIO::OpenRead(name);
    if (FIO::IOresult() != 0)
        return MISSING;
    std::string bytes;
    for (char c = FIO::RdChar(f); !FIO::EOF; c = FIO::RdChar(f))
        bytes += c;
    FIO::Close(f);
    return bytes;
}

std::string Done(bool ok)
{
    return ok ? "ok" : "failed";
}

std::string Create(const std::string& name, const std::string& bytes)
{
    const FIO::File f = FIO::Create(name);
    if (FIO::IOresult() != 0)
        return Done(false);
    FIO::WrBin(f, bytes, static_cast<std::uint32_t>(bytes.size()));
    const bool written = FIO::IOresult() == 0;
    FIO::Close(f);
    return Done(written);
}

// Open for reading and writing, and write bytes at position at.
std::string Change(const std::string& name, std::uint32_t at, const std::string& bytes)
{
    const FIO::File f = FIO::Open(name);
    if (FIO::IOresult() != 0)
        return Done(false);
    FIO::Seek(f, at);
    FIO::WrBin(f, bytes, static_cast<std::uint32_t>(bytes.size()));
    const bool written = FIO::IOresult() == 0;
    FIO::Close(f);
    return Done(written);
}

class Overlay : public Kit::FilesTesting::Folder {
protected:
    void SetUp() override
    {
        Kit::FilesTesting::Folder::SetUp();
        WriteFile("highscore.dat", "old table");
        WriteFile("title.bmp", "BM");
        fs::create_directory("sub");
        WriteFile("sub/in.dat", "in");
        before = Contents(Directory());
    }

    // A game's session of file calls, from saving a table through a temporary file to names that
    // reach the same file by other ways; each step with what the folder answers.
    void RunSession()
    {
        struct Step {
            std::string what;
            std::string (*run)(const std::string& a, const std::string& b);
            std::string a, b, expected;
        };
        using S = const std::string&;
        const auto exists = [](S a, S) { return Done(FileSys::Exists(a)); };
        const auto read = [](S a, S) { return Read(a); };
        const auto create = [](S a, S b) { return Create(a, b); };
        const auto change = [](S a, S b) { return Change(a, 1, b); };
        const auto rename = [](S a, S b) { return Done(FileSys::Rename(a, b)); };
        const auto remove = [](S a, S) { return Done(FileSys::Remove(a)); };
        const std::string absolute = (Directory() / "sub" / "abs.dat").string();
        const std::vector<Step> steps = {
            {"a table saved beside the old", create, "highscore.dat.new", "new table", "ok"},
            {"", rename, "highscore.dat.new", "highscore.dat", "ok"},
            {"", exists, "highscore.dat.new", "", "failed"},
            {"the saved table read back", read, "highscore.dat", "", "new table"},
            {"", remove, "highscore.dat.new", "", "failed"},
            {"the same file by another name", read, "./sub/../highscore.dat", "", "new table"},
            {"", read, "sub\\..\\highscore.dat", "", "new table"},
            {"", read, (Directory() / "highscore.dat").string(), "", "new table"},
            {"a file changed in place", change, "title.bmp", "M!", "ok"},
            {"", read, "title.bmp", "", "BM!"},
            {"a file removed", remove, "title.bmp", "", "ok"},
            {"", exists, "title.bmp", "", "failed"},
            {"", read, "title.bmp", "", MISSING},
            {"", change, "title.bmp", "x", "failed"},
            {"", remove, "title.bmp", "", "failed"},
            {"and made again", create, "title.bmp", "", "ok"},
            {"", read, "title.bmp", "", ""},
            {"a file in a folder moved out", rename, "sub\\in.dat", "moved.dat", "ok"},
            {"", read, "moved.dat", "", "in"},
            {"", read, "sub/in.dat", "", MISSING},
            {"", rename, "moved.dat", "moved.dat", "ok"},
            {"", read, "moved.dat", "", "in"},
            {"a file over another", create, "a.dat", "A", "ok"},
            {"", rename, "a.dat", "moved.dat", "ok"},
            {"", read, "moved.dat", "", "A"},
            {"an absolute name", create, absolute, "abs", "ok"},
            {"", read, "sub/abs.dat", "", "abs"},
            {"a folder is no file", rename, "sub", "other", "failed"},
            {"", remove, "sub", "", "failed"},
            {"", create, "sub/", "x", "failed"},
            {"", exists, "sub", "", "ok"},
            {"a name longer than the system takes", create, std::string(300, 'n'), "x", "failed"},
            {"", exists, std::string(300, 'n'), "", "failed"},
            {"", create, "sub/" + std::string(5000, 'n'), "x", "failed"},
            {"no such folder", create, "nodir/x.dat", "x", "failed"},
            {"", exists, "nodir/x.dat", "", "failed"},
            {"no such file", rename, "missing.dat", "x.dat", "failed"},
            {"", exists, "x.dat", "", "failed"},
            {"", change, "missing.dat", "x", "failed"},
            {"", remove, "missing.dat", "", "failed"},
        };
        FIO::IOcheck = false;
        std::string what;
        for (const Step& step : steps) {
            what = step.what.empty() ? what : step.what;
            SCOPED_TRACE(what + ": " + step.a + " " + step.b);
            EXPECT_EQ(step.run(step.a, step.b), step.expected);
        }
    }

    std::map<std::string, std::string> before;
};

TEST_F(Overlay, TheFolderAnswersASessionOfFileCalls)
{
    RunSession();
    EXPECT_EQ(ReadFile("highscore.dat"), "new table") << "without the overlay the folder changes";
    EXPECT_NE(Contents(Directory()), before);
}

TEST_F(Overlay, AReplayGetsTheSameAnswersAndLeavesTheFolderAsItWas)
{
    for (const bool temporaryFiles : {false, true}) {
        SCOPED_TRACE(temporaryFiles ? "files in $TMPDIR" : "files in memory");
        const fs::path scratch = Directory().string() + "-tmp";
        fs::create_directory(scratch);
        const char* oldTemporary = std::getenv("TMPDIR");
        const std::string keptTemporary = oldTemporary != nullptr ? oldTemporary : "";
        ::setenv("TMPDIR", scratch.c_str(), 1);
        Kit::OverlayTesting::UseTemporaryFiles(temporaryFiles);
        Kit::OverlayTesting::Use(true);

        RunSession();
        EXPECT_EQ(Contents(Directory()), before) << "the replay changed the folder";
        EXPECT_TRUE(fs::is_empty(scratch)) << "the overlay's files must have no names on disk";

        Kit::OverlayTesting::Use(false);
        if (oldTemporary != nullptr)
            ::setenv("TMPDIR", keptTemporary.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        fs::remove_all(scratch);
    }
    EXPECT_EQ(Read("highscore.dat"), "old table") << "after the replay the folder's own file reads again";
}

TEST_F(Overlay, NamesOutsideTheFolderStayInTheOverlay)
{
    Kit::OverlayTesting::Use(true);
    FIO::IOcheck = false;
    const fs::path outside = Directory().parent_path() / (Directory().filename().string() + "-outside.dat");
    const std::string names[] = {
        "../" + outside.filename().string(),
        "..\\" + outside.filename().string(),
        outside.string(),
        "sub/../../" + outside.filename().string(),
    };
    EXPECT_EQ(Create(names[0], "far"), "ok");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(FileSys::Exists(name));
        EXPECT_EQ(Read(name), "far");
    }
    EXPECT_FALSE(fs::exists(outside)) << "a replay wrote outside its overlay";
    EXPECT_TRUE(FileSys::Remove(names[2]));
    EXPECT_EQ(Read(names[3]), MISSING);
    EXPECT_EQ(Contents(Directory()), before);
}

TEST_F(Overlay, HandlesKeepTheirFileAsInTheFolder)
{
    // Two handles on one file see each other's writes; a file removed while open reads on.
    for (const bool replay : {false, true}) {
        SCOPED_TRACE(replay ? "in a replay" : "in the folder");
        Kit::OverlayTesting::Use(replay);
        WriteFile("shared.dat", "abc");
        const FIO::File writer = FIO::Open("shared.dat");
        const FIO::File reader = FIO::OpenRead("shared.dat");
        FIO::WrChar(writer, 'X');
        EXPECT_EQ(FIO::RdChar(reader), 'X');
        FIO::WrChar(reader, 'Y');
        EXPECT_NE(FIO::IOresult(), 0u) << "a file opened for reading takes no writes";
        ASSERT_TRUE(FileSys::Remove("shared.dat"));
        EXPECT_EQ(FIO::RdChar(reader), 'b');
        FIO::Close(writer);
        FIO::Close(reader);
        EXPECT_FALSE(FileSys::Exists("shared.dat"));
    }
}

} // namespace
