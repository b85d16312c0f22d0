// The committed wave files are what the generator writes, and are sounds the game can play.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t LE(const std::vector<unsigned char>& b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return v;
}

TEST(Data, GeneratorWritesTheCommittedWaveFiles)
{
    const fs::path dir = fs::temp_directory_path() / ("skyraid_data_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string command = std::string("\"") + SKYRAID_DATA_GENERATOR + "\" \"" + dir.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    struct Case {
        const char* name;
        double minSeconds, maxSeconds;
    };
    for (const Case c :
         {Case{"Trompa.wav", 2.0, 5.0}, Case{"Thx.wav", 0.5, 3.0}, Case{"boom.wav", 0.5, 3.0}}) {
        SCOPED_TRACE(c.name);
        const auto made = ReadAll(dir / c.name);
        const auto committed = ReadAll(fs::path(SKYRAID_SOURCE_DIR) / "data" / c.name);
        EXPECT_TRUE(made == committed) << "regenerate with make_skyraid_data skyraid/data";
        // 16-bit mono PCM at 22050 Hz, with one data chunk that fills the file.
        ASSERT_GE(made.size(), 44u);
        EXPECT_EQ(std::string(made.begin(), made.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(made.begin() + 8, made.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(LE(made, 4, 4), made.size() - 8);
        EXPECT_EQ(LE(made, 20, 2), 1u);
        EXPECT_EQ(LE(made, 22, 2), 1u);
        EXPECT_EQ(LE(made, 24, 4), 22050u);
        EXPECT_EQ(LE(made, 34, 2), 16u);
        EXPECT_EQ(std::string(made.begin() + 36, made.begin() + 40), "data");
        EXPECT_EQ(LE(made, 40, 4), made.size() - 44);
        const double seconds = (made.size() - 44) / 2.0 / 22050;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
    }
    fs::remove_all(dir);
}

} // namespace
