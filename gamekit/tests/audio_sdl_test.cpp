// The SDL sound layer: wave files read and checked, bad ones refused with a reason, and a played
// sound reaching the device (SDL's disk driver writes what it plays into a file).
#include "gamekit/platform/platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t RATE = 22050;

void PutLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A 16-bit mono PCM wave of a sine tone that never passes through zero twice in a row.
std::vector<std::uint8_t> ToneWave(std::uint32_t frames)
{
    std::vector<std::uint8_t> w;
    const std::uint32_t dataBytes = frames * 2;
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    PutLE(w, 36 + dataBytes, 4);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLE(w, 16, 4);
    PutLE(w, 1, 2); // PCM
    PutLE(w, 1, 2); // mono
    PutLE(w, RATE, 4);
    PutLE(w, RATE * 2, 4);
    PutLE(w, 2, 2);
    PutLE(w, 16, 2);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    PutLE(w, dataBytes, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double v = 8000.0 * std::sin(2.0 * 3.14159265 * 440.0 * i / RATE + 0.3);
        const auto s = static_cast<std::int16_t>(std::lround(v) == 0 ? 1 : std::lround(v));
        PutLE(w, static_cast<std::uint16_t>(s), 2);
    }
    return w;
}

class Audio : public testing::Test {
protected:
    void SetUp() override
    {
        Platform::AudioStop();
        dir = fs::temp_directory_path() / ("gamekit_audio_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override
    {
        Platform::AudioStop();
        fs::remove_all(dir);
    }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    fs::path dir;
};

TEST_F(Audio, GoodWavePlaysBothWays)
{
    const std::string path = Write("tone.wav", ToneWave(RATE / 10));
    std::string error;
    EXPECT_TRUE(Platform::PlayWave(path.c_str(), true, error)) << error;
    EXPECT_TRUE(Platform::PlayWave(path.c_str(), false, error)) << error;
}

TEST_F(Audio, BadFilesAreRefusedWithAReason)
{
    const std::vector<std::uint8_t> good = ToneWave(RATE / 10);
    std::vector<std::uint8_t> truncated(good.begin(),
                                        good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<std::uint8_t> headerOnly(good.begin(), good.begin() + 30);
    std::vector<std::uint8_t> garbage(4000);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::vector<std::uint8_t> noData = ToneWave(0);
    std::vector<std::uint8_t> badFormat = good;
    badFormat[20] = 0x77; // An unknown encoding.
    // Found by fuzzing: without its RIFF header, a data chunk claiming 4 GB had SDL allocate it.
    std::vector<std::uint8_t> headerless(good.begin() + 8, good.begin() + 44);
    headerless[32] = 0x2B;
    headerless[33] = 0x00;
    headerless[34] = 0x10;
    headerless[35] = 0xFF;
    headerless.insert(headerless.end(), 30, 0x10);
    struct Case {
        const char* what;
        std::string path;
        const char* reasonPart;
    };
    const Case cases[] = {
        {"missing", (dir / "absent.wav").string(), "cannot open"},
        {"truncated", Write("truncated.wav", truncated), "not a valid wave"},
        {"header only", Write("header.wav", headerOnly), "not a valid wave"},
        {"garbage", Write("garbage.wav", garbage), "not a valid wave"},
        {"empty file", Write("empty.wav", {}), "not a valid wave"},
        {"no samples", Write("nodata.wav", noData), ""},
        {"unknown encoding", Write("format.wav", badFormat), "not a valid wave"},
        {"no RIFF header, a vast data size", Write("headerless.wav", headerless), "not a valid wave"},
        {"a folder", dir.string(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(Platform::PlayWave(c.path.c_str(), true, error));
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.reasonPart), std::string::npos) << error;
    }
    // A refused file leaves the device usable.
    const std::string path = Write("tone.wav", good);
    std::string error;
    EXPECT_TRUE(Platform::PlayWave(path.c_str(), false, error)) << error;
}

TEST_F(Audio, PlayedSoundReachesTheDevice)
{
    const fs::path out = dir / "played.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "2", 1); // Faster than real time.
    constexpr std::uint32_t FRAMES = RATE / 2;
    const std::string path = Write("tone.wav", ToneWave(FRAMES));
    std::string error;
    ASSERT_TRUE(Platform::PlayWave(path.c_str(), false, error)) << error;
    Platform::AudioStop();
    std::ifstream in(out, std::ios::binary);
    const std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The device runs in the wave's own format; silence around the sound is zero samples.
    std::size_t first = raw.size(), last = 0;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        if (raw[i] != 0 || raw[i + 1] != 0) {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_LT(first, raw.size()) << "nothing but silence reached the device";
    const double frames = static_cast<double>(last - first) / 2 + 1;
    EXPECT_NEAR(frames, FRAMES, FRAMES * 0.02);
}

} // namespace
