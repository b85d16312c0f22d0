// PNG snapshots: exact pixels, numbering, SIGUSR1, and a folder that cannot be written.
#include "gamekit/internal/snapshot.h"
#include "gamekit/internal/snapshot_testing.h"

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Kit::Picture;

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
        SnapshotTesting::ResetNumbering();
    }
    void TearDown() override
    {
        Snapshot::StopWatching();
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
        ASSERT_TRUE(Snapshot::WritePng(p, path, &error)) << error;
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
        EXPECT_FALSE(Snapshot::WritePng(c.picture, c.path, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fs::exists(c.path));
    }
}

TEST_F(SnapshotTest, NumberingRunsOnAcrossFoldersAndCallers)
{
    const Picture first = Pattern(7, 3, 1);
    const Picture second = Pattern(7, 3, 2);
    const Picture third = Pattern(5, 2, 3);
    Snapshot::WriteNumbered(first); // No folder set: nothing written, no number used.
    UseFolder(folder);
    Snapshot::WriteNumbered(first);
    Snapshot::WriteNumbered(second);
    ExpectPngHolds(folder / "snapshot-001.png", first);
    ExpectPngHolds(folder / "snapshot-002.png", second);

    const fs::path before = fs::current_path();
    const fs::path workDir = folder / "work";
    fs::create_directory(workDir);
    fs::current_path(workDir);
    Snapshot::WriteToWorkingDirectory(third);
    fs::current_path(before);
    ExpectPngHolds(workDir / "snapshot-003.png", third);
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
    Snapshot::StartWatching(Grab);
    Snapshot::StartWatching(Grab); // A second start changes nothing.

    ASSERT_EQ(raise(SIGUSR1), 0); // No picture yet: nothing written, no number used.
    ASSERT_EQ(raise(SIGUSR1), 0);
    ASSERT_TRUE(WaitForFile(folder / "snapshot-001.png"));
    ExpectPngHolds(folder / "snapshot-001.png", grabbed);

    Snapshot::StopWatching();
    Snapshot::StopWatching();
    EXPECT_EQ(grabCalls.load(), 2);
    // The handler outlives the watcher: a late signal must not end the program.
    ASSERT_EQ(raise(SIGUSR1), 0);
}

TEST_F(SnapshotTest, UnusableFolderIsReportedOnceAndTheGameGoesOn)
{
    std::ofstream(folder / "plain-file") << "x";
    for (const fs::path& bad : {folder / "missing", folder / "plain-file"}) {
        SCOPED_TRACE(bad.string());
        SnapshotTesting::ResetNumbering();
        UseFolder(bad);
        testing::internal::CaptureStderr();
        Snapshot::StartWatching(Grab);
        Snapshot::WriteNumbered(Pattern(3, 3, 7));
        Snapshot::WriteNumbered(Pattern(3, 3, 8));
        Snapshot::StopWatching();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(bad.string()), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

} // namespace
