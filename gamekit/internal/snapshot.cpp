// Screenshots: the picture as PNG files, on SIGUSR1, at program end and on F12.
#include "gamekit/internal/snapshot.h"
#include "gamekit/internal/snapshot_testing.h"
#include "gamekit/internal/startorder.h"

// The web build has no libpng; its page saves the canvas itself, so WritePng only says why not.
#ifndef GAMEKIT_NO_LIBPNG
#include <png.h>
#endif

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Snapshot {
namespace {

constexpr const char* FOLDER_VARIABLE = "GAMEKIT_SNAPSHOT_DIR";

// The signal handler's whole state: where its byte goes. A lock-free atomic is safe to read there.
std::atomic<int> signalWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSnapshotSignal(int)
{
    const int savedErrno = errno;
    const int fd = signalWriteEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        // A full pipe drops the byte: the snapshots already asked for are still to come.
        const unsigned char byte = 1;
        const ssize_t written = write(fd, &byte, 1);
        (void)written;
    }
    errno = savedErrno;
}

void CloseQuietly(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

struct State {
    // Held through a whole numbered write, so numbers follow the files actually written and two
    // writers (the watcher and F12) never take the same name.
    std::mutex numberLock;
    std::int32_t nextNumber = 1; // Guarded by numberLock.
    bool folderReported = false; // Guarded by numberLock: the folder's trouble was told; say it once.

    std::mutex watchLock; // Guards the fields below: starting and stopping the watcher.
    std::thread watcher;
    int signalReadEnd = -1; // Made once with signalWriteEnd and never closed: a signal may come at any time.
    int stopWriteEnd = -1;  // Closing it wakes the watcher to end.
    int stopReadEnd = -1;
    bool handlerInstalled = false;

    ~State()
    {
        // A program that ends without StopWatching must not die on a joinable thread.
        std::lock_guard hold(watchLock);
        if (watcher.joinable()) {
            CloseQuietly(stopWriteEnd);
            watcher.join();
        }
    }
};
State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

std::string ErrnoText()
{
    return std::strerror(errno);
}

// Empty when snapshots can be written into folder, else why not.
std::string FolderProblem(const std::string& folder)
{
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0)
        return ErrnoText();
    if (!S_ISDIR(info.st_mode))
        return "not a folder";
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return ErrnoText();
    return {};
}

std::string NumberedName(std::int32_t number)
{
    char name[32];
    std::snprintf(name, sizeof name, "snapshot-%03d.png", static_cast<int>(number));
    return name;
}

// Writes the next numbered file into folder. quietAfterFirst: a problem there is told once, until a
// write succeeds again (the snapshot folder, written on every signal).
void WriteNext(const std::string& folder, const Kit::Picture& picture, bool quietAfterFirst)
{
    std::lock_guard hold(g.numberLock);
    const std::string name = NumberedName(g.nextNumber);
    std::string path = name;
    if (folder != ".")
        path = folder.ends_with('/') ? folder + name : folder + "/" + name;
    std::string error;
    if (WritePng(picture, path, &error)) {
        ++g.nextNumber;
        if (quietAfterFirst)
            g.folderReported = false;
        return;
    }
    if (quietAfterFirst && g.folderReported)
        return;
    std::fprintf(stderr, "Snapshot: cannot write \"%s\": %s\n", path.c_str(), error.c_str());
    std::fflush(stderr);
    if (quietAfterFirst)
        g.folderReported = true;
}

void ReportFolderProblem(const std::string& folder, const std::string& problem)
{
    std::lock_guard hold(g.numberLock);
    std::fprintf(stderr, "Snapshot: cannot write snapshots into \"%s\" (%s): %s\n", folder.c_str(),
                 FOLDER_VARIABLE, problem.c_str());
    std::fflush(stderr);
    g.folderReported = true;
}

// Takes one snapshot for every signal byte waiting in the pipe.
void TakeRequested(int signalFd, bool (*grab)(Kit::Picture&), const std::string& folder)
{
    unsigned char bytes[64];
    for (;;) {
        const ssize_t got = read(signalFd, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i) {
            Kit::Picture picture;
            if (grab(picture))
                WriteNext(folder, picture, true);
        }
    }
}

void Watch(int signalFd, int stopFd, bool (*grab)(Kit::Picture&), std::string folder)
{
    for (;;) {
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Signals that came before the stop still get their snapshots.
        const bool stopping = fds[1].revents != 0;
        TakeRequested(signalFd, grab, folder);
        if (stopping)
            return;
    }
}

bool MakeSignalPipe()
{
    if (g.signalReadEnd >= 0)
        return true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    g.signalReadEnd = fds[0];
    signalWriteEnd.store(fds[1], std::memory_order_relaxed);
    return true;
}

bool InstallHandler()
{
    if (g.handlerInstalled)
        return true;
    struct sigaction action {};
    action.sa_handler = OnSnapshotSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGUSR1, &action, nullptr) != 0)
        return false;
    g.handlerInstalled = true;
    return true;
}

void DropStaleRequests()
{
    unsigned char bytes[64];
    while (read(g.signalReadEnd, bytes, sizeof bytes) > 0) {
    }
}

} // namespace

bool WritePng(const Kit::Picture& picture, const std::string& path, std::string* error)
{
    const auto fail = [&](std::string why) {
        if (error != nullptr)
            *error = std::move(why);
        return false;
    };
    if (picture.width <= 0 || picture.height <= 0)
        return fail("the picture is empty");
    const std::size_t width = static_cast<std::size_t>(picture.width);
    const std::size_t height = static_cast<std::size_t>(picture.height);
    if (picture.stride < picture.width ||
        picture.pixels.size() < static_cast<std::size_t>(picture.stride) * height)
        return fail("the picture's buffer is smaller than its size");
#ifdef GAMEKIT_NO_LIBPNG
    (void)path;
    (void)width;
    return fail("this build writes no PNG files");
#else

    std::vector<png_byte> rgb(width * height * 3);
    png_byte* out = rgb.data();
    for (std::int32_t y = 0; y < picture.height; ++y) {
        const std::uint32_t* row = picture.Row(y);
        for (std::size_t x = 0; x < width; ++x) {
            *out++ = static_cast<png_byte>(row[x] >> 16);
            *out++ = static_cast<png_byte>(row[x] >> 8);
            *out++ = static_cast<png_byte>(row[x]);
        }
    }

    // Written beside the final name and renamed into place, so a reader never sees half a file.
    const std::string partial = path + ".partial";
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr)
        return fail(ErrnoText());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const bool encoded = png_image_write_to_stdio(&image, file, 0, rgb.data(),
                                                  static_cast<png_int_32>(width * 3), nullptr) != 0;
    const std::string pngMessage = image.message;
    png_image_free(&image);
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    const std::string flushError = flushed ? std::string() : ErrnoText();
    const bool closed = std::fclose(file) == 0;
    const std::string closeError = closed ? std::string() : ErrnoText();
    if (!encoded || !flushed || !closed) {
        std::remove(partial.c_str());
        return fail(!encoded ? pngMessage : !flushed ? flushError : closeError);
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        const std::string why = ErrnoText();
        std::remove(partial.c_str());
        return fail(why);
    }
    return true;
#endif
}

void StartWatching(bool (*grab)(Kit::Picture& out))
{
    const char* folderText = std::getenv(FOLDER_VARIABLE);
    if (folderText == nullptr || *folderText == '\0' || grab == nullptr)
        return;
    std::lock_guard hold(g.watchLock);
    if (g.watcher.joinable())
        return;
    const std::string folder = folderText;
    if (const std::string problem = FolderProblem(folder); !problem.empty())
        ReportFolderProblem(folder, problem);
    // The handler stays even when the watcher cannot run: SIGUSR1 must never end the game.
    if (!MakeSignalPipe() || !InstallHandler()) {
        std::fprintf(stderr, "Snapshot: cannot watch for SIGUSR1: %s\n", std::strerror(errno));
        return;
    }
    DropStaleRequests();
    int stop[2];
    if (pipe2(stop, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "Snapshot: cannot watch for SIGUSR1: %s\n", std::strerror(errno));
        return;
    }
    g.stopReadEnd = stop[0];
    g.stopWriteEnd = stop[1];
    try {
        g.watcher = std::thread(Watch, g.signalReadEnd, g.stopReadEnd, grab, folder);
    } catch (const std::system_error& failure) {
        std::fprintf(stderr, "Snapshot: cannot watch for SIGUSR1: %s\n", failure.what());
        CloseQuietly(g.stopReadEnd);
        CloseQuietly(g.stopWriteEnd);
    }
}

void WriteNumbered(const Kit::Picture& picture)
{
    const char* folder = std::getenv(FOLDER_VARIABLE);
    if (folder == nullptr || *folder == '\0')
        return;
    WriteNext(folder, picture, true);
}

void WriteToWorkingDirectory(const Kit::Picture& picture)
{
    WriteNext(".", picture, false);
}

void StopWatching()
{
    std::lock_guard hold(g.watchLock);
    if (!g.watcher.joinable())
        return;
    CloseQuietly(g.stopWriteEnd);
    g.watcher.join();
    CloseQuietly(g.stopReadEnd);
}

} // namespace Snapshot

namespace SnapshotTesting {

void ResetNumbering()
{
    std::lock_guard hold(Snapshot::g.numberLock);
    Snapshot::g.nextNumber = 1;
    Snapshot::g.folderReported = false;
}

} // namespace SnapshotTesting
