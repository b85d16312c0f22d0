// The committed pictures are what the committed generator makes, in the layout the reader expects.
#include "hivegrid_testing.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using HivegridTesting::DataDir;

std::vector<char> ReadAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::uint32_t Word(const std::vector<char>& b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k)
        v = v * 256 + static_cast<unsigned char>(b[at + static_cast<std::size_t>(k)]);
    return v;
}

TEST(Data, GeneratorMakesTheCommittedPictures)
{
    char pattern[] = "/tmp/hivegrid_data_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path out = pattern;
    const std::string command = std::string(GAMEKIT_HIVEGRID_GENERATOR) + " " + out.string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        EXPECT_EQ(ReadAll(entry.path()), ReadAll(DataDir() / entry.path().filename()));
    }
    EXPECT_EQ(files, std::size_t{4});
    std::filesystem::remove_all(out);
}

TEST(Data, PicturesAreFourBitBitmapsWithTheStandardHeader)
{
    struct Picture {
        const char* name;
        std::uint32_t width, height;
    };
    const Picture pictures[] = {
        {"titel.bmp", 424, 120}, {"bee4.bmp", 372, 300}, {"bee4bis.bmp", 84, 90}, {"bee4tris.bmp", 22, 20}};
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        const std::vector<char> b = ReadAll(DataDir() / p.name);
        ASSERT_GE(b.size(), 118u);
        EXPECT_EQ(std::string(b.data(), 2), "BM");
        EXPECT_EQ(Word(b, 2, 4), b.size());
        EXPECT_EQ(Word(b, 10, 4), 118u); // Pixels right after a full 16-entry palette.
        EXPECT_EQ(Word(b, 14, 4), 40u);
        EXPECT_EQ(Word(b, 18, 4), p.width);
        EXPECT_EQ(Word(b, 22, 4), p.height);
        EXPECT_EQ(Word(b, 28, 2), 4u);
        EXPECT_EQ(Word(b, 30, 4), 0u); // Not compressed.
        const std::size_t row = ((p.width + 1) / 2 + 3) / 4 * 4;
        EXPECT_EQ(b.size(), 118 + row * p.height);
    }
}

} // namespace
