#pragma once
// The file readers take a name, not a buffer: each input is written to one scratch file in the
// working directory (tools/fuzz.sh runs every target in a folder of its own).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace FuzzFile {

inline bool Write(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace FuzzFile
