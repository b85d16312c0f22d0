#pragma once
// Reading a wave file whole, for the audio platforms: the same limit and the same messages on each.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace Platform {

// Wave files larger than this are not sounds the games play; refusing them keeps a damaged size
// field or a wrong file from filling the memory.
constexpr std::size_t MAX_WAVE_BYTES = 64u << 20;

// The file's bytes, or false with error set to a phrase that names the file.
inline bool ReadWaveFile(const char* path, std::vector<unsigned char>& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string("cannot open \"") + path + "\": " + std::strerror(errno);
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) {
        error = std::string("cannot read \"") + path + "\"";
        return false;
    }
    if (static_cast<std::uint64_t>(size) > MAX_WAVE_BYTES) {
        error = std::string("\"") + path + "\" is too large for a sound";
        return false;
    }
    in.seekg(0);
    bytes.resize(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = std::string("cannot read \"") + path + "\"";
        return false;
    }
    return true;
}

} // namespace Platform
