#pragma once
// Reading a wave file whole, for the audio platforms: the same limit and the same messages on each.
#include "gamekit/platform/regularfile.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform {

// Wave files larger than this are not sounds the games play; refusing them keeps a damaged size
// field or a wrong file from filling the memory.
constexpr std::size_t MAX_WAVE_BYTES = 64u << 20;

// PlayWave's first check: false with the reason when no file is named.
inline bool WaveNamed(const char* path, std::string& error)
{
    if (path != nullptr && *path != '\0')
        return true;
    error = "no wave file named";
    return false;
}

// The file's bytes, or false with error set to a phrase that names the file. Only a regular file is
// read: a FIFO, a device or a folder in its place is refused at once.
inline bool ReadWaveFile(const char* path, std::vector<unsigned char>& bytes, std::string& error)
{
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) {
        const int failure = errno;
        error = std::string("cannot open \"") + path +
                "\": " + (failure == EINVAL ? std::string("it is no regular file") : std::strerror(failure));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        error = std::string("cannot read \"") + path + "\"";
        return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) > MAX_WAVE_BYTES) {
        ::close(fd);
        error = std::string("\"") + path + "\" is too large for a sound";
        return false;
    }
    // Read up to the size it had: a file that grows meanwhile must not read past the limit.
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            error = std::string("cannot read \"") + path + "\": " + std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A file cut short meanwhile is read as far as it goes; the wave checks then judge it.
    bytes.resize(got);
    return true;
}

} // namespace Platform
