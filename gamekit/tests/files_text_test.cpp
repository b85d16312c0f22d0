// <cstdio> comes before fio.h on purpose: the header must hide the C library's EOF macro after it.
#include <cstdio>

#include "gamekit/filesys.h"
#include "gamekit/fio.h"
#include "gamekit/internal/progenv_testing.h"
#include "gamekit/progenv.h"
#include "gamekit/str.h"
#include "gamekit/wholestr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// ---------------------------------------------------------------------------------------------------
// Files

// Runs each test in a fresh directory of its own, which is the working directory meanwhile.
class Files : public testing::Test {
protected:
    void SetUp() override
    {
        oldDirectory = std::filesystem::current_path();
        std::string pattern = testing::TempDir() + "fio_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        std::filesystem::current_path(directory);
        FIO::IOcheck = true;
        FIO::EOF = false;
    }
    void TearDown() override
    {
        std::filesystem::current_path(oldDirectory);
        std::filesystem::remove_all(directory);
        FIO::IOcheck = true;
    }

    static void WriteFile(const std::string& name, std::string_view bytes)
    {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string DirectoryName() const { return directory.filename().string(); }

private:
    std::filesystem::path oldDirectory;
    std::filesystem::path directory;
};

TEST_F(Files, RdCharSetsEofOnlyPastTheLastByte)
{
    WriteFile("two.dat", "A\xff"s);
    const FIO::File f = FIO::OpenRead("two.dat");
    EXPECT_EQ(FIO::RdChar(f), 'A');
    EXPECT_FALSE(FIO::EOF);
    EXPECT_EQ(FIO::RdChar(f), '\xff');
    EXPECT_FALSE(FIO::EOF) << "the last byte itself is no end of file";
    EXPECT_EQ(FIO::RdChar(f), '\0');
    EXPECT_TRUE(FIO::EOF);
    EXPECT_EQ(FIO::IOresult(), 0u) << "reading at the end is no failure";
    EXPECT_EQ(FIO::RdChar(f), '\0');
    EXPECT_TRUE(FIO::EOF);
    FIO::Close(f);
}

TEST_F(Files, SeekAndGetPosAreExactAcrossReadAhead)
{
    std::string pattern;
    for (int i = 0; i < 10000; ++i)
        pattern += static_cast<char>(i % 251);
    WriteFile("big.dat", pattern);
    const FIO::File f = FIO::OpenRead("big.dat");
    struct SeekCase {
        std::uint32_t pos;
        bool end;
    };
    // Forward and back, across the read-ahead's edges, and past the end.
    const SeekCase cases[] = {{5000, false}, {4095, false}, {4096, false}, {0, false},
                              {9999, false}, {10000, true}, {20000, true}, {122, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        FIO::Seek(f, c.pos);
        EXPECT_EQ(FIO::GetPos(f), c.pos);
        const char ch = FIO::RdChar(f);
        EXPECT_EQ(FIO::EOF, c.end);
        if (!c.end) {
            EXPECT_EQ(ch, pattern[c.pos]);
            EXPECT_EQ(FIO::GetPos(f), c.pos + 1);
        }
    }
    FIO::Close(f);
}

TEST_F(Files, WritesReachTheFileAndLaterReads)
{
    const FIO::File created = FIO::Create("round.dat");
    for (int i = 0; i < 256; ++i)
        FIO::WrChar(created, static_cast<char>(i));
    EXPECT_EQ(FIO::GetPos(created), 256u);
    FIO::WrBin(created, "xyz"sv, 2);
    FIO::Close(created);

    std::string expected;
    for (int i = 0; i < 256; ++i)
        expected += static_cast<char>(i);
    expected += "xy";
    EXPECT_EQ(ReadFile("round.dat"), expected) << "bytes must go out untranslated";

    // A write after a read must not leave the old byte in the read-ahead.
    const FIO::File f = FIO::Open("round.dat");
    EXPECT_EQ(FIO::RdChar(f), '\0');
    FIO::WrChar(f, 'Q');
    EXPECT_EQ(FIO::GetPos(f), 2u);
    FIO::Seek(f, 1);
    EXPECT_EQ(FIO::RdChar(f), 'Q');
    EXPECT_EQ(FIO::RdChar(f), '\2');
    FIO::Close(f);
    EXPECT_EQ(ReadFile("round.dat").substr(0, 3), "\0Q\2"s);
}

TEST_F(Files, CreateEmptiesAnExistingFile)
{
    WriteFile("old.dat", "old contents");
    const FIO::File f = FIO::Create("old.dat");
    FIO::RdChar(f);
    EXPECT_TRUE(FIO::EOF);
    FIO::Close(f);
    EXPECT_EQ(ReadFile("old.dat"), "");
}

TEST_F(Files, OpenReadRefusesWrites)
{
    WriteFile("keep.dat", "abc");
    const FIO::File f = FIO::OpenRead("keep.dat");
    FIO::WrChar(f, 'Z');
    EXPECT_NE(FIO::IOresult(), 0u);
    EXPECT_EQ(FIO::RdChar(f), 'a');
    FIO::Close(f);
    EXPECT_EQ(ReadFile("keep.dat"), "abc");
}

TEST_F(Files, BackslashesInNamesAreSlashes)
{
    std::filesystem::create_directory("project");
    const FIO::File f = FIO::Create("project\\titel.bmp");
    FIO::WrChar(f, 'B');
    FIO::Close(f);
    EXPECT_EQ(ReadFile("project/titel.bmp"), "B");
    const FIO::File g = FIO::OpenRead("..\\" + DirectoryName() + "\\project\\titel.bmp");
    EXPECT_EQ(FIO::RdChar(g), 'B');
    FIO::Close(g);
}

TEST_F(Files, InvalidAndClosedHandlesAreRefusedSafely)
{
    WriteFile("a.dat", "a");
    const FIO::File closed = FIO::Open("a.dat");
    FIO::Close(closed);
    // A new open may reuse the closed handle's slot; the old handle must still be refused.
    const FIO::File reopened = FIO::Open("a.dat");
    for (const FIO::File f : {FIO::File{0}, FIO::File{12345}, closed, ~FIO::File{0}}) {
        SCOPED_TRACE(f);
        FIO::EOF = false;
        EXPECT_EQ(FIO::RdChar(f), '\0');
        EXPECT_TRUE(FIO::EOF);
        EXPECT_NE(FIO::IOresult(), 0u);
        FIO::WrChar(f, 'x');
        EXPECT_NE(FIO::IOresult(), 0u);
        FIO::Seek(f, 3);
        EXPECT_NE(FIO::IOresult(), 0u);
        EXPECT_EQ(FIO::GetPos(f), 0u);
        FIO::Close(f);
        EXPECT_NE(FIO::IOresult(), 0u);
    }
    EXPECT_EQ(FIO::RdChar(reopened), 'a');
    EXPECT_EQ(FIO::IOresult(), 0u);
    FIO::Close(reopened);
    EXPECT_EQ(ReadFile("a.dat"), "a");
}

TEST_F(Files, UncheckedFailedOpenReturnsARefusedHandle)
{
    FIO::IOcheck = false;
    const FIO::File f = FIO::Open("missing.dat");
    EXPECT_EQ(FIO::IOresult(), static_cast<std::uint32_t>(ENOENT));
    FIO::RdChar(f);
    EXPECT_TRUE(FIO::EOF);
    FIO::Create("nodir/x.dat");
    EXPECT_NE(FIO::IOresult(), 0u);
    EXPECT_FALSE(std::filesystem::exists("nodir"));
}

TEST_F(Files, CheckedFailedOpenEndsTheProgramNamingTheFile)
{
    // The name appears as the game gave it.
    EXPECT_EXIT(FIO::Open("missing.dat"), testing::ExitedWithCode(1),
                "FIO\\.Open: cannot open file missing\\.dat");
    EXPECT_EXIT(FIO::OpenRead("no\\bee4.bmp"), testing::ExitedWithCode(1),
                "FIO\\.OpenRead: cannot open file no\\\\bee4\\.bmp");
    EXPECT_EXIT(FIO::Create("nodir/x.dat"), testing::ExitedWithCode(1),
                "FIO\\.Create: cannot open file nodir/x\\.dat");
}

TEST_F(Files, FolderIsNoFileToOpen)
{
    std::filesystem::create_directory("sub");
    WriteFile("sub/in.dat", "x");
    ASSERT_TRUE(FileSys::Exists("sub"));
    FIO::IOcheck = false;
    for (const std::string_view name : {"sub"sv, "sub\\"sv, "."sv}) {
        SCOPED_TRACE(std::string(name));
        for (const auto open : {FIO::Open, FIO::OpenRead, FIO::Create}) {
            const FIO::File f = open(name);
            EXPECT_EQ(FIO::IOresult(), static_cast<std::uint32_t>(EISDIR));
            FIO::RdChar(f);
            EXPECT_TRUE(FIO::EOF);
            EXPECT_NE(FIO::IOresult(), 0u) << "the handle must be refused";
        }
    }
    EXPECT_TRUE(FileSys::Exists("sub"));
    EXPECT_EQ(ReadFile("sub/in.dat"), "x");

    FIO::IOcheck = true;
    EXPECT_EXIT(FIO::OpenRead("sub"), testing::ExitedWithCode(1), "FIO\\.OpenRead: cannot open file sub");
    EXPECT_EXIT(FIO::Open("sub\\"), testing::ExitedWithCode(1), "FIO\\.Open: cannot open file sub\\\\");
}

TEST_F(Files, ExistsForFilesAndDirectories)
{
    WriteFile("here.dat", "");
    std::filesystem::create_directory("sub");
    WriteFile("sub/in.dat", "x");
    const char padded[16] = "here.dat"; // A text in an array, with its terminator and zeros after.
    struct ExistsCase {
        std::string_view name;
        bool exists;
    };
    const ExistsCase cases[] = {
        {"here.dat", true},
        {"sub", true},
        {"sub\\in.dat", true},
        {"missing.dat", false},
        {"sub\\missing", false},
        {"", false},
        {std::string_view(padded, sizeof padded), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name.data(), c.name.size()));
        EXPECT_EQ(FileSys::Exists(c.name), c.exists);
    }
}

// ---------------------------------------------------------------------------------------------------
// Program arguments

std::string ArgText(std::uint32_t n, std::size_t size)
{
    std::string s(size, '#');
    ProgEnv::GetArg(n, s);
    return s;
}

TEST(ProgEnv, ArgumentsIntoTextsOfEverySize)
{
    Kit::ProgEnvTesting::SetArguments({});
    EXPECT_EQ(ProgEnv::ArgNumber(), 0u);
    EXPECT_EQ(ArgText(0, 4), "\0###"s);

    Kit::ProgEnvTesting::SetArguments({"-v", "-debug"});
    EXPECT_EQ(ProgEnv::ArgNumber(), 2u);
    struct ArgCase {
        std::uint32_t n;
        std::size_t size;
        std::string expected;
    };
    const ArgCase cases[] = {
        {0, 4, "-v\0#"s}, {1, 8, "-debug\0#"s}, {1, 6, "-debug"}, {1, 3, "-de"}, {2, 3, "\0##"s}, {1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " into " << c.size);
        EXPECT_EQ(ArgText(c.n, c.size), c.expected);
    }
}

TEST(ProgEnv, ArgumentsStopAt4096Characters)
{
    Kit::ProgEnvTesting::SetArguments({std::string(5000, 'a')});
    EXPECT_EQ(ArgText(0, 6000), std::string(4096, 'a') + '\0' + std::string(6000 - 4097, '#'));
}

// Run only as the child of the next test: reports what ProgEnv reads from the process itself.
TEST(ProgEnvChild, DISABLED_ReportArguments)
{
    std::string line = "ARGS " + std::to_string(ProgEnv::ArgNumber());
    for (std::uint32_t n = 0; n < ProgEnv::ArgNumber(); ++n) {
        const std::string s = ArgText(n, 64);
        line += "|" + s.substr(0, s.find('\0'));
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

TEST(ProgEnv, ReadsTheRealCommandLine)
{
    std::vector<std::string> words = {"/proc/self/exe",
                                      "--gtest_filter=ProgEnvChild.DISABLED_ReportArguments",
                                      "--gtest_also_run_disabled_tests",
                                      "alpha",
                                      "two words",
                                      ""};
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    ASSERT_EQ(spawned, 0);

    std::string output;
    char chunk[4096];
    for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        output.append(chunk, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    std::string expected = "ARGS 5";
    for (std::size_t i = 1; i < words.size(); ++i)
        expected += "|" + words[i];
    EXPECT_NE(output.find(expected + "\n"), std::string::npos) << output;
}

// ---------------------------------------------------------------------------------------------------
// Number texts: every expected text is the whole array, '#' where nothing may be written.

std::string Filled(std::size_t size)
{
    return std::string(size, '#');
}

TEST(Str, CardToStr)
{
    struct Case {
        std::uint32_t n;
        std::uint32_t base;
        std::size_t size;
        std::string expected;
        bool ok;
    };
    const Case cases[] = {
        {255, 16, 4, "FF\0#"s, true},
        {0, 10, 3, "0\0#"s, true},
        {12345, 10, 5, "12345", true},
        {12345, 10, 3, "345", false},
        {UINT32_MAX, 16, 9, "FFFFFFFF\0"s, true},
        {UINT32_MAX, 2, 33, std::string(32, '1') + '\0', true},
        {0xABCDEF, 16, 7, "ABCDEF\0"s, true},
        {5, 1, 4, "101\0"s, true},   // Bases below 2 count as 2,
        {255, 17, 3, "FF\0"s, true}, // above 16 as 16.
        {7, 10, 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " base " << c.base << " into " << c.size);
        std::string s = Filled(c.size);
        bool ok = !c.ok;
        Str::CardToStr(c.n, s, c.base, ok);
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(Str, IntToStr)
{
    struct Case {
        std::int32_t i;
        std::uint32_t base;
        std::size_t size;
        std::string expected;
        bool ok;
    };
    const Case cases[] = {
        {-7, 10, 4, "-7\0#"s, true},
        {7, 10, 4, "7\0##"s, true},
        {-7, 10, 2, "-7", true},
        {-7, 10, 1, "-", false},
        {-12345, 10, 5, "-1234", false},
        {-12345, 10, 3, "-34", false},
        {INT_MIN, 10, 12, "-2147483648\0"s, true},
        {INT_MIN, 16, 10, "-80000000\0"s, true},
        {INT_MAX, 10, 11, "2147483647\0"s, true},
        {-255, 16, 5, "-FF\0#"s, true},
        {-1, 10, 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i << " base " << c.base << " into " << c.size);
        std::string s = Filled(c.size);
        bool ok = !c.ok;
        Str::IntToStr(c.i, s, c.base, ok);
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(Str, StrToCard)
{
    struct Case {
        std::string_view text;
        std::uint32_t base;
        std::uint32_t value;
        bool ok;
    };
    const Case cases[] = {
        {"12", 10, 12, true},
        {"+12", 10, 12, true},
        {"-3", 10, 3, false},
        {"12x", 10, 12, false},
        {"x5", 10, 0, false},
        {" 5", 10, 0, false},
        {"4294967295", 10, UINT32_MAX, true},
        {"4294967296", 10, 429496729, false},
        {"99999999999", 10, 999999999, false},
        {"", 10, 0, false},
        {"+", 10, 0, false},
        {"FF", 16, 255, true},
        {"ff", 16, 0, false},
        {"19", 8, 1, false},
        {"101", 1, 5, true},
        {"G", 20, 0, false},
        {"12\0"
         "34"sv,
         10, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << std::string(c.text) << "\" base " << c.base);
        bool ok = !c.ok;
        EXPECT_EQ(Str::StrToCard(c.text, c.base, ok), c.value);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(Str, FixRealToStr)
{
    struct Case {
        double r;
        std::uint32_t place;
        std::size_t size;
        std::string expected;
        bool ok;
    };
    const Case cases[] = {
        {199.6, 0, 11, "200\0#######"s, true},
        {33.333333, 2, 11, "33.33\0#####"s, true},
        {2.5, 0, 3, "3\0#"s, true},
        {-2.5, 0, 3, "-3\0"s, true},
        {0.125, 2, 5, "0.13\0"s, true},
        {1.005, 2, 5, "1.00\0"s, true}, // Just below 1.005 in binary.
        {9.999, 2, 6, "10.00\0"s, true},
        {-0.004, 2, 6, "0.00\0#"s, true},
        {-1.25, 1, 5, "-1.3\0"s, true},
        {0.0, 3, 6, "0.000\0"s, true},
        {12.5, 1, 4, "12.5", true},
        {1234.5, 1, 5, "1234.", false},
        {1.0, 1500, 10, "1.00000000", false},
        {std::nan(""), 2, 4, "nan\0"s, false},
        {-std::numeric_limits<double>::infinity(), 0, 3, "-in", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << " place " << c.place << " into " << c.size);
        std::string s = Filled(c.size);
        bool ok = !c.ok;
        Str::FixRealToStr(c.r, c.place, s, ok);
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(WholeStr, CardToStr)
{
    struct Case {
        std::uint32_t n;
        std::size_t size;
        std::string expected;
    };
    const Case cases[] = {
        {0, 3, "0\0#"s},     {7, 2, "7\0"s},    {UINT32_MAX, 11, "4294967295\0"s},
        {12345, 5, "12345"}, {12345, 3, "123"}, {1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " into " << c.size);
        std::string s = Filled(c.size);
        WholeStr::CardToStr(c.n, s);
        EXPECT_EQ(s, c.expected);
    }
}

} // namespace
