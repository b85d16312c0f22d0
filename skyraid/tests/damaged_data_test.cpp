// The real program with all three of its wave files damaged the same way, one run per kind of
// damage: the fanfare is refused with the game's three lines each time it would play, and the game
// goes on to its end silently, within the normal time.
#include "gamekit/tests/program_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Kit::ProgramRun::ReadFile;
namespace fs = std::filesystem;

// The opening, a mission on easy ended at once, back to the choice screen, and q there leaves:
// some twenty seconds normally, nearly all of them the slides of the opening and the closing screen.
// The five runs at once under a sanitizer on two cores take nearly twice as long.
constexpr std::chrono::seconds LIMIT(90);
const char* const SOUNDS[] = {"Trompa.wav", "Thx.wav", "boom.wav"};

// Where the data chunk's size field is in the file, or 0.
std::size_t DataSizeAt(const std::string& wav)
{
    const std::size_t at = wav.find("data", 12);
    return at == std::string::npos ? 0 : at + 4;
}

std::string AbsurdSizes(const std::string& good)
{
    std::string s = good;
    s.replace(4, 4, "\xF0\xFF\xFF\xFF", 4); // The RIFF size,
    if (const std::size_t at = DataSizeAt(s))
        s.replace(at, 4, "\xF0\xFF\xFF\x7F", 4); // and the sound data's.
    return s;
}

const std::vector<Kit::ProgramRun::Damage> DAMAGES = Kit::ProgramRun::Damages(AbsurdSizes, 5);

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(DamagedData, EverySoundDamagedTheGameGoesOnSilently)
{
    const fs::path source = fs::path(SKYRAID_SOURCE_DIR) / "data";
    const fs::path root = fs::temp_directory_path() / ("skyraid-damaged-" + std::to_string(getpid()));
    fs::remove_all(root);
    std::vector<Kit::ProgramRun::Started> runs;
    for (const Kit::ProgramRun::Damage& d : DAMAGES) {
        const fs::path folder = root / d.what;
        fs::create_directories(folder);
        for (const char* sound : SOUNDS) {
            const std::string good = ReadFile(source / sound);
            ASSERT_GT(DataSizeAt(good), 0u) << sound;
            if (!d.missing)
                std::ofstream(folder / sound, std::ios::binary) << d.make(good);
        }
        runs.push_back(Kit::ProgramRun::Start(SKYRAID_PROGRAM, folder, "eqq"));
    }
    const std::string lines = "Sound ERROR : it seems it was not possible to play the sound\n"
                              "       file need here! Trompa.wav\n"
                              "       Check whether you have to file AND it is at the good place\n";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(DAMAGES[i].what);
        const Kit::ProgramRun::Result r = Kit::ProgramRun::Finish(runs[i], LIMIT);
        EXPECT_TRUE(Kit::ProgramRun::EndedCleanly(r)) << r.output;
        // The fanfare of the start and that of the closing screen.
        EXPECT_EQ(Count(r.output, lines), 2u) << r.output;
    }
    fs::remove_all(root);
}

} // namespace
