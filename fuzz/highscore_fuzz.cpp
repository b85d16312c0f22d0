// The high-score loader on any bytes: it must give either the file's table (when the checksum
// holds) or the default table, and a loaded table must save and load back unchanged.
#include "blokaz3d/HighScore.h"
#include "fuzz/fuzz_file.h"

#include <cstdlib>
#include <string>

namespace {

bool SameTable(const std::array<HighScore::HighScoreType, HighScore::ENTRIES>& a,
               const std::array<HighScore::HighScoreType, HighScore::ENTRIES>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].Score != b[i].Score || HighScore::NameText(a[i].Name) != HighScore::NameText(b[i].Name))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!FuzzFile::Write(std::string(HighScore::FILE_NAME), data, size))
        return 0;
    HighScore::GetScore();
    // Names cut to the stored 20 characters compare equal after the round trip.
    for (auto& entry : HighScore::HighScore)
        entry.Name[HighScore::STORED_NAME] = 0;
    const auto stored = HighScore::HighScore;
    if (!HighScore::PutScore())
        return 0;
    HighScore::GetScore();
    for (auto& entry : HighScore::HighScore)
        entry.Name[HighScore::STORED_NAME] = 0;
    if (!SameTable(stored, HighScore::HighScore))
        std::abort();
    return 0;
}
