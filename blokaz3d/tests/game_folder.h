#pragma once
// A folder for the program's whole runs: its title picture and a high-score table that every score
// enters.
#include "blokaz3d/HighScore.h"
#include "gamekit/tests/program_run.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace GameFolder {

// Ten empty entries and their checksum.
inline std::string EmptyTable()
{
    std::string empty(HighScore::RECORDS_SIZE, '\0');
    const std::uint32_t sum = HighScore::Checksum16(empty);
    for (int b = 0; b < 4; ++b)
        empty += static_cast<char>(sum >> (8 * b));
    return empty;
}

inline void Prepare(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::filesystem::path(BLOKAZ3D_DATA_DIR) / "Blokaz3D.bmp", folder / "Blokaz3D.bmp");
    Kit::ProgramRun::WriteFile(folder / "highscore.dat", EmptyTable());
}

} // namespace GameFolder
