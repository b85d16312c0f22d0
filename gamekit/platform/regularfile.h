#pragma once
// Opening a data file that must be a regular file. A FIFO, a device or a folder in place of one would
// block the open or a read (a FIFO without a writer), or read for ever (/dev/zero): it is refused as
// a failed open, at once.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

// The errno of a name that exists but is no regular file: EISDIR for a folder, EINVAL otherwise.
inline int NotARegularFile(const struct stat& info)
{
    return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
}

// open(path, flags) for a regular file only: -1 with errno otherwise. flags are O_RDONLY, O_RDWR,
// maybe with O_CREAT and O_TRUNC; the descriptor is close-on-exec and blocking.
inline int OpenRegularFile(const char* path, int flags)
{
    // Looked at before opening: opening a device can do something by itself (a tape rewinds, a
    // serial line rises), and a folder would otherwise open for reading and read as empty.
    struct stat info {};
    if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = NotARegularFile(info);
        return -1;
    }
    int fd = -1;
    // Non-blocking, so that a FIFO put in its place after the look above cannot hold the open up.
    do {
        fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    int failure = 0;
    int status = -1;
    if (::fstat(fd, &info) != 0)
        failure = errno;
    else if (!S_ISREG(info.st_mode))
        failure = NotARegularFile(info);
    else if ((status = ::fcntl(fd, F_GETFL)) < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        failure = errno;
    if (failure != 0) {
        ::close(fd);
        errno = failure;
        return -1;
    }
    return fd;
}

} // namespace Platform
