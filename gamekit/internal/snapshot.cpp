// Screenshots: the picture as PNG files, on SIGUSR1, at program end and on F12.
#include "gamekit/internal/snapshot.h"
#include "gamekit/internal/charset.h"
#include "gamekit/internal/snapshot_testing.h"
#include "gamekit/internal/startorder.h"
#include "gamekit/internal/visible.h"

// A build without libpng leaves the saving of pictures to its platform, and WritePng only says why not.
#ifndef GAMEKIT_NO_LIBPNG
#include <png.h>
#endif

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Kit::Snapshot {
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
    // Held through a whole numbered write, so that two writers of this program (the watcher and F12)
    // never try the same name at once; other programs are kept apart by the file system (O_EXCL).
    std::mutex numberLock;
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

// The picture's visible pixels as an 8-bit RGB PNG file's bytes. On failure returns false with a
// reason in error.
bool EncodePng(const Platform::Picture& picture, std::vector<unsigned char>& png, std::string& error)
{
    if (picture.width <= 0 || picture.height <= 0) {
        error = "the picture is empty";
        return false;
    }
    const std::size_t width = static_cast<std::size_t>(picture.width);
    const std::size_t height = static_cast<std::size_t>(picture.height);
    if (picture.stride < picture.width ||
        picture.pixels.size() < static_cast<std::size_t>(picture.stride) * height) {
        error = "the picture's buffer is smaller than its size";
        return false;
    }
#ifdef GAMEKIT_NO_LIBPNG
    (void)png;
    (void)width;
    error = "this build writes no PNG files";
    return false;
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
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const auto rowBytes = static_cast<png_int_32>(width * 3);
    png_alloc_size_t size = 0;
    bool encoded = png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), rowBytes, nullptr) != 0;
    if (encoded) {
        png.resize(size);
        encoded = png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), rowBytes, nullptr) != 0;
        png.resize(size);
    }
    if (!encoded)
        error = image.message;
    png_image_free(&image);
    return encoded;
#endif
}

constexpr std::string_view NAME_START = "snapshot-";
constexpr std::string_view NAME_END = ".png";
// More digits than any folder's count; a longer run of them is no name of ours.
constexpr std::size_t MAX_DIGITS = 15;
// Names tried one after another when others keep taking them first.
constexpr int MAX_NAME_TRIES = 1000;

// The number in a name "snapshot-NNN.png", 0 when the name is not one.
std::int64_t NumberOf(std::string_view name)
{
    if (!name.starts_with(NAME_START) || !name.ends_with(NAME_END) ||
        name.size() <= NAME_START.size() + NAME_END.size())
        return 0;
    const std::string_view digits =
        name.substr(NAME_START.size(), name.size() - NAME_START.size() - NAME_END.size());
    if (digits.size() > MAX_DIGITS)
        return 0;
    std::int64_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The highest number among the snapshot names in folder. Every kind of entry counts: a folder, a link
// or a FIFO of that name takes its number as a file does.
std::int64_t HighestNumber(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    std::int64_t highest = 0;
    while (const dirent* entry = readdir(dir))
        highest = std::max(highest, NumberOf(entry->d_name));
    closedir(dir);
    return highest;
}

std::string NumberedName(std::int64_t number)
{
    char name[48];
    std::snprintf(name, sizeof name, "snapshot-%03lld.png", static_cast<long long>(number));
    return name;
}

std::string InFolder(const std::string& folder, const std::string& name)
{
    if (folder == ".")
        return name;
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// The folder (or a name in it) as the player reads it on a terminal: the working folder by its full
// path, and control characters of any folder's name escaped.
std::string Shown(const std::string& folder, const std::string& name = {})
{
    std::string path = folder;
    if (folder == ".") {
        if (char* here = getcwd(nullptr, 0)) {
            path = here;
            std::free(here);
        }
    }
    if (!name.empty())
        path = path.ends_with('/') ? path + name : path + "/" + name;
    return Visible::Escaped(path, Charset::TerminalIsUtf8());
}

// Writes bytes whole to fd; false with errno set when it could not.
bool WriteAll(int fd, const std::vector<unsigned char>& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + at, bytes.size() - at);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            if (count == 0)
                errno = EIO;
            return false;
        }
        at += static_cast<std::size_t>(count);
    }
    return true;
}

// Creates path, which must not exist yet, and writes bytes into it. O_EXCL never opens what is there
// already: not a file of an earlier run, not a FIFO (which would wait for a reader), not what a
// planted link points to. EEXIST tells the caller to take another name.
bool CreateWith(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error)
{
    int fd = -1;
    do {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = ErrnoText();
        return false;
    }
    const bool written = WriteAll(fd, bytes);
    std::string why = written ? std::string() : ErrnoText();
    if (close(fd) != 0 && written)
        why = ErrnoText();
    if (!why.empty()) {
        unlink(path.c_str());
        error = why;
        errno = 0;
        return false;
    }
    return true;
}

// The picture's file under a scratch name of its own in folder, to be linked into place whole.
std::string WriteScratch(const std::string& folder, const std::vector<unsigned char>& bytes,
                         std::string& error)
{
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < MAX_NAME_TRIES; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".snapshot-%ld-%u.partial", static_cast<long>(getpid()),
                      serial.fetch_add(1, std::memory_order_relaxed));
        const std::string path = InFolder(folder, name);
        if (CreateWith(path, bytes, error))
            return path;
        if (errno != EEXIST)
            return {};
    }
    error = "every scratch name is taken";
    return {};
}

bool NoHardLinks(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// Gives the picture's file the next free number in folder: one above the highest there, and on past
// names that another writer (a second copy of the game) takes meanwhile. link never replaces a name
// that exists, and the file appears whole; where the file system has no hard links, the file is
// created under its final name instead. Returns the name, empty (with error) when none was given.
std::string PlaceNumbered(const std::string& folder, const std::vector<unsigned char>& png,
                          std::string& error)
{
    const std::string scratch = WriteScratch(folder, png, error);
    if (scratch.empty())
        return {};
    bool linking = true;
    std::string placed;
    std::int64_t number = HighestNumber(folder) + 1;
    for (int attempt = 0; attempt < MAX_NAME_TRIES && placed.empty(); ++attempt) {
        const std::string name = NumberedName(number);
        const std::string path = InFolder(folder, name);
        bool done = false;
        int why = 0;
        if (linking) {
            done = link(scratch.c_str(), path.c_str()) == 0;
            why = errno;
            if (!done && NoHardLinks(why))
                linking = false;
        }
        if (!linking) {
            done = CreateWith(path, png, error);
            why = errno;
        }
        if (done) {
            placed = name;
        } else if (why == EEXIST) {
            number = std::max(number, HighestNumber(folder)) + 1;
        } else {
            if (linking)
                error = std::strerror(why);
            break;
        }
    }
    if (placed.empty() && error.empty())
        error = "every name up to " + NumberedName(number) + " is taken";
    unlink(scratch.c_str());
    return placed;
}

// Writes the picture as the next numbered file into folder and returns its name, empty when it could
// not. quietAfterFirst: a problem there is told once, until a write succeeds again (the snapshot
// folder, written on every signal).
std::string WriteNext(const std::string& folder, const Platform::Picture& picture, bool quietAfterFirst)
{
    std::lock_guard hold(g.numberLock);
    std::string error;
    std::vector<unsigned char> png;
    std::string placed;
    if (EncodePng(picture, png, error))
        placed = PlaceNumbered(folder, png, error);
    if (!placed.empty()) {
        if (quietAfterFirst)
            g.folderReported = false;
        return placed;
    }
    if (quietAfterFirst && g.folderReported)
        return {};
    std::fprintf(stderr, "Snapshot: cannot write a snapshot into \"%s\": %s\n", Shown(folder).c_str(),
                 error.c_str());
    std::fflush(stderr);
    if (quietAfterFirst)
        g.folderReported = true;
    return {};
}

void ReportFolderProblem(const std::string& folder, const std::string& problem)
{
    std::lock_guard hold(g.numberLock);
    std::fprintf(stderr, "Snapshot: cannot write snapshots into \"%s\" (%s): %s\n", Shown(folder).c_str(),
                 FOLDER_VARIABLE, problem.c_str());
    std::fflush(stderr);
    g.folderReported = true;
}

// Takes one snapshot for every signal byte waiting in the pipe.
void TakeRequested(int signalFd, bool (*grab)(Platform::Picture&), const std::string& folder)
{
    unsigned char bytes[64];
    for (;;) {
        const ssize_t got = read(signalFd, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i) {
            Platform::Picture picture;
            if (grab(picture))
                WriteNext(folder, picture, true);
        }
    }
}

void Watch(int signalFd, int stopFd, bool (*grab)(Platform::Picture&), std::string folder)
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

bool WritePng(const Platform::Picture& picture, const std::string& path, std::string* error)
{
    std::string why;
    std::vector<unsigned char> png;
    if (EncodePng(picture, png, why)) {
        // Written beside the final name and renamed into place, so a reader never sees half a file.
        const std::string partial = path + ".partial";
        unlink(partial.c_str());
        if (CreateWith(partial, png, why)) {
            if (std::rename(partial.c_str(), path.c_str()) == 0)
                return true;
            why = ErrnoText();
            unlink(partial.c_str());
        }
    }
    if (error != nullptr)
        *error = why;
    return false;
}

void StartWatching(bool (*grab)(Platform::Picture& out))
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

void WriteNumbered(const Platform::Picture& picture)
{
    const char* folder = std::getenv(FOLDER_VARIABLE);
    if (folder == nullptr || *folder == '\0')
        return;
    WriteNext(folder, picture, true);
}

void WriteToWorkingDirectory(const Platform::Picture& picture)
{
    const std::string name = WriteNext(".", picture, false);
    if (name.empty())
        return;
    // Standard error, not the console: a recording's digests cover what the console shows.
    std::fprintf(stderr, "Snapshot: %s written\n", Shown(".", name).c_str());
    std::fflush(stderr);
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

} // namespace Kit::Snapshot

namespace Kit::SnapshotTesting {

void ResetReporting()
{
    std::lock_guard hold(Snapshot::g.numberLock);
    Snapshot::g.folderReported = false;
}

} // namespace Kit::SnapshotTesting
