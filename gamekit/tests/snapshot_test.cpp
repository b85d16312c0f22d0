// PNG snapshots: exact pixels, numbering on from earlier runs past names in any form, F12, SIGUSR1,
// and a folder that cannot be written.
#include "gamekit/internal/snapshot.h"

#include "gamekit/graph.h"
#include "gamekit/internal/charset.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/picture.h"
#include "gamekit/internal/snapshot_testing.h"
#include "gamekit/internal/visible.h"
#include "gamekit/platform/null_control.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Platform::Picture;

constexpr std::uint32_t PADDING = 0x00ABCDEF; // Must never reach a file.

// A picture whose every pixel differs in all three channels, with its row padding filled.
Picture Pattern(std::int32_t w, std::int32_t h, std::uint32_t seed)
{
    Picture p(w, h);
    std::fill(p.pixels.begin(), p.pixels.end(), PADDING);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            p.Row(y)[x] =
                (seed * 2654435761u + static_cast<std::uint32_t>(y * w + x) * 0x010307u) & 0x00FFFFFFu;
    return p;
}

struct ReadBack {
    Picture picture;
    png_uint_32 fileFormat = 0;
};

std::optional<ReadBack> ReadPng(const fs::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        ADD_FAILURE() << path << ": " << image.message;
        return std::nullopt;
    }
    ReadBack result;
    result.fileFormat = image.format;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << path << ": " << image.message;
        return std::nullopt;
    }
    result.picture.Resize(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height));
    const png_byte* in = rgb.data();
    for (std::int32_t y = 0; y < result.picture.height; ++y)
        for (std::int32_t x = 0; x < result.picture.width; ++x, in += 3)
            result.picture.Row(y)[x] = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    return result;
}

void ExpectPngHolds(const fs::path& path, const Picture& expected)
{
    ASSERT_TRUE(fs::exists(path)) << path;
    const auto got = ReadPng(path);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->fileFormat, PNG_FORMAT_RGB) << "8-bit RGB without alpha";
    EXPECT_TRUE(Kit::SamePixels(got->picture, expected)) << path;
}

class SnapshotTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "snapshot-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        unsetenv("GAMEKIT_SNAPSHOT_DIR");
        Kit::SnapshotTesting::ResetReporting();
    }
    void TearDown() override
    {
        Kit::Snapshot::StopWatching();
        unsetenv("GAMEKIT_SNAPSHOT_DIR");
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void UseFolder(const fs::path& path) { setenv("GAMEKIT_SNAPSHOT_DIR", path.c_str(), 1); }

    fs::path folder;
};

TEST_F(SnapshotTest, WritePngKeepsExactVisiblePixels)
{
    // 19 wide: rows padded to 32, so a writer that ignores the stride shifts every row.
    for (const auto& [w, h] : {std::pair{19, 5}, std::pair{1, 1}, std::pair{16, 3}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const Picture p = Pattern(w, h, static_cast<std::uint32_t>(w * 31 + h));
        const fs::path path = folder / "shot.png";
        std::string error;
        ASSERT_TRUE(Kit::Snapshot::WritePng(p, path, &error)) << error;
        ExpectPngHolds(path, p);
    }
    // Only the final file is left: the partial one was renamed into place.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(SnapshotTest, WritePngFailuresAreReported)
{
    std::ofstream(folder / "plain-file") << "x";
    const struct {
        const char* what;
        Picture picture;
        fs::path path;
    } cases[] = {
        {"empty picture", Picture(0, 4), folder / "empty.png"},
        {"missing folder", Pattern(4, 4, 1), folder / "missing" / "a.png"},
        {"file as folder", Pattern(4, 4, 1), folder / "plain-file" / "a.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(Kit::Snapshot::WritePng(c.picture, c.path, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fs::exists(c.path));
    }
}

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void MakeFile(const fs::path& path, const std::string& text = "earlier")
{
    std::ofstream(path) << text;
}

std::string Contents(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An earlier run's files stay: the next number is one above the highest there, whatever lies between,
// and names that only look like ours count for nothing.
TEST_F(SnapshotTest, NumberingGoesOnFromTheHighestNameInTheFolder)
{
    const Picture first = Pattern(7, 3, 1);
    const Picture second = Pattern(7, 3, 2);
    Kit::Snapshot::WriteNumbered(first); // No folder set: nothing written.
    UseFolder(folder);
    Kit::Snapshot::WriteNumbered(first);
    ExpectPngHolds(folder / "snapshot-001.png", first);

    fs::remove(folder / "snapshot-001.png");
    for (const char* name : {"snapshot-001.png", "snapshot-007.png"})
        MakeFile(folder / name);
    for (const char* name : {"snapshot-abc.png", "snapshot-.png", "snapshot-0099.png.partial",
                             "xsnapshot-050.png", "snapshot-050.PNG", "snapshot-1234567890123456.png"})
        MakeFile(folder / name);
    Kit::Snapshot::WriteNumbered(first);
    Kit::Snapshot::WriteNumbered(second);
    ExpectPngHolds(folder / "snapshot-008.png", first);
    ExpectPngHolds(folder / "snapshot-009.png", second);
    EXPECT_EQ(Contents(folder / "snapshot-007.png"), "earlier");

    // Past three digits the name grows.
    MakeFile(folder / "snapshot-999.png");
    Kit::Snapshot::WriteNumbered(second);
    ExpectPngHolds(folder / "snapshot-1000.png", second);
    for (const std::string& name : Names(folder))
        EXPECT_FALSE(name.ends_with(".partial") && name.starts_with(".")) << "scratch file left: " << name;
}

// A name that exists as a link, a folder or a FIFO is passed over: never followed, opened or replaced.
TEST_F(SnapshotTest, NamesThatExistInAnyFormArePassedOver)
{
    UseFolder(folder);
    const fs::path outside = folder / "outside.txt";
    MakeFile(outside, "not yours");
    const fs::path planted = folder / "snapshot-008.png";
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"link to a file", [&] { fs::create_symlink(outside, planted); }},
        {"link to nowhere", [&] { fs::create_symlink(folder / "nowhere.png", planted); }},
        {"folder", [&] { fs::create_directory(planted); }},
        {"FIFO", [&] { ASSERT_EQ(mkfifo(planted.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFile(folder / "snapshot-007.png");
        c.plant();
        // A FIFO opened for writing would wait for ever for a reader; with one here it would take
        // the picture instead, which the test then sees.
        const int reader = fs::is_fifo(planted) ? open(planted.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        const fs::file_status before = fs::symlink_status(planted);
        const Picture picture = Pattern(6, 4, 9);
        Kit::Snapshot::WriteNumbered(picture);
        ExpectPngHolds(folder / "snapshot-009.png", picture);
        EXPECT_EQ(fs::symlink_status(planted).type(), before.type());
        EXPECT_EQ(Contents(outside), "not yours");
        EXPECT_FALSE(fs::exists(folder / "nowhere.png"));
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(read(reader, &byte, 1), 0) << "the FIFO was written";
            close(reader);
        }
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path() != outside)
                fs::remove_all(entry.path());
    }
}

// Two copies of a game writing into one folder at the same moment: every picture gets a name of its
// own and none replaces another.
TEST_F(SnapshotTest, TwoCopiesAtOnceNeverTakeTheSameName)
{
    UseFolder(folder);
    constexpr int EACH = 25;
    const Picture mine = Pattern(5, 5, 1);
    const Picture theirs = Pattern(5, 5, 2);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        for (int i = 0; i < EACH; ++i)
            Kit::Snapshot::WriteNumbered(theirs);
        _exit(0);
    }
    for (int i = 0; i < EACH; ++i)
        Kit::Snapshot::WriteNumbered(mine);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    int ofMine = 0;
    int ofTheirs = 0;
    std::vector<std::string> names = Names(folder);
    ASSERT_EQ(names.size(), 2u * EACH) << "a picture was lost or a scratch file left";
    for (int n = 1; n <= 2 * EACH; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "snapshot-%03d.png", n);
        SCOPED_TRACE(name);
        const auto got = ReadPng(folder / name);
        ASSERT_TRUE(got.has_value());
        ofMine += Kit::SamePixels(got->picture, mine) ? 1 : 0;
        ofTheirs += Kit::SamePixels(got->picture, theirs) ? 1 : 0;
    }
    EXPECT_EQ(ofMine, EACH);
    EXPECT_EQ(ofTheirs, EACH);
}

// F12 in the window, through the platform's key path: the next number in the working folder, and the
// file named on standard error with the folder's control characters escaped.
TEST_F(SnapshotTest, SnapshotKeyWritesTheNextNumberAndNamesIt)
{
    const fs::path shots = folder / "shots\x1b[2J\n\x07here";
    fs::create_directory(shots);
    MakeFile(shots / "snapshot-001.png");
    MakeFile(shots / "snapshot-007.png");
    const fs::path before = fs::current_path();
    fs::current_path(shots);
    NullPlatform::Reset();
    ASSERT_TRUE(Graph::Init(0, 0, 32, 24));
    Graph::Rectangle(2, 2, 20, 12, 13, true);
    const Picture picture = Kit::GraphTesting::CopyPicture();

    testing::internal::CaptureStderr();
    Platform::WindowEvent f12;
    f12.kind = Platform::WindowEvent::Kind::SnapshotKey;
    NullPlatform::InjectEvent(f12);
    // The server thread takes its events in order: once the one after F12 is taken, F12 is done.
    Platform::WindowEvent expose;
    expose.kind = Platform::WindowEvent::Kind::Expose;
    NullPlatform::InjectEvent(expose);
    for (int i = 0; i < 500 && NullPlatform::PendingEvents() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string err = testing::internal::GetCapturedStderr();
    Graph::Exit();
    fs::current_path(before);

    ExpectPngHolds(shots / "snapshot-008.png", picture);
    const std::string shown =
        Kit::Visible::Escaped((shots / "snapshot-008.png").string(), Kit::Charset::TerminalIsUtf8());
    EXPECT_EQ(err, "Snapshot: " + shown + " written\n");
    EXPECT_EQ(err.find('\x1b'), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// The picture the watcher grabs; the first grab can be told to find no picture yet.
std::atomic<int> grabCalls{0};
std::atomic<bool> firstGrabEmpty{false};
Picture grabbed;

bool Grab(Picture& out)
{
    const int call = grabCalls.fetch_add(1);
    if (call == 0 && firstGrabEmpty.load())
        return false;
    out = grabbed;
    return true;
}

bool WaitForFile(const fs::path& path)
{
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(SnapshotTest, SignalWritesTheGrabbedPicture)
{
    grabbed = Pattern(9, 6, 42);
    grabCalls = 0;
    firstGrabEmpty = true;
    UseFolder(folder);
    Kit::Snapshot::StartWatching(Grab);
    Kit::Snapshot::StartWatching(Grab); // A second start changes nothing.

    ASSERT_EQ(raise(SIGUSR1), 0); // No picture yet: nothing written, no number used.
    ASSERT_EQ(raise(SIGUSR1), 0);
    ASSERT_TRUE(WaitForFile(folder / "snapshot-001.png"));
    ExpectPngHolds(folder / "snapshot-001.png", grabbed);

    Kit::Snapshot::StopWatching();
    Kit::Snapshot::StopWatching();
    EXPECT_EQ(grabCalls.load(), 2);
    // The handler outlives the watcher: a late signal must not end the program.
    ASSERT_EQ(raise(SIGUSR1), 0);
}

TEST_F(SnapshotTest, UnusableFolderIsReportedOnceAndTheGameGoesOn)
{
    std::ofstream(folder / "plain-file") << "x";
    // A name that would clear the screen must reach it as text.
    for (const fs::path& bad : {folder / "missing", folder / "plain-file", folder / "gone\x1b[2J\nhere"}) {
        SCOPED_TRACE(bad.string());
        Kit::SnapshotTesting::ResetReporting();
        UseFolder(bad);
        testing::internal::CaptureStderr();
        Kit::Snapshot::StartWatching(Grab);
        Kit::Snapshot::WriteNumbered(Pattern(3, 3, 7));
        Kit::Snapshot::WriteNumbered(Pattern(3, 3, 8));
        Kit::Snapshot::StopWatching();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(Kit::Visible::Escaped(bad.string(), Kit::Charset::TerminalIsUtf8())),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

} // namespace
