#include "gamekit/internal/overlay.h"

#include "gamekit/internal/overlay_testing.h"
#include "gamekit/internal/session.h"
#include "gamekit/internal/startorder.h"
#include "gamekit/platform/platform.h"
#include "gamekit/platform/regularfile.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace Kit::Overlay {
namespace {

// The entry of a name the replay removed.
constexpr int REMOVED = -1;
constexpr std::size_t COPY_CHUNK_BYTES = 64 * 1024;

struct State {
    // Game thread: the overlay's files by key (the real path of their folder, a slash, their name):
    // the descriptor the overlay keeps open, or REMOVED.
    std::map<std::string, int> files;
    bool forced = false;         // Game thread: a test asked for the overlay.
    bool temporaryFiles = false; // Game thread: a test asked for files in $TMPDIR.
};
State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

// A name split into the key the overlay knows its file by and the folder as the game named it.
struct Name {
    std::string key;
    std::string folder;
};

// Nothing, with errno set, for a name that cannot be a file: one that ends in a slash, "." or "..",
// one too long, or one whose folder does not exist.
std::optional<Name> Split(const std::string& path)
{
    if (path.empty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    const std::size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Longer than the system takes a name: the folder would refuse it too.
    if (path.size() >= PATH_MAX || base.size() > NAME_MAX) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (base.empty() || base == "." || base == "..") {
        errno = EISDIR;
        return std::nullopt;
    }
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr),
                                                               &std::free);
    if (resolved == nullptr)
        return std::nullopt;
    struct stat info {};
    if (::stat(resolved.get(), &info) != 0)
        return std::nullopt;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return std::nullopt;
    }
    std::string key(resolved.get());
    if (key.back() != '/')
        key += '/';
    key += base;
    return Name{std::move(key), std::move(folder)};
}

// 0 when the folder's permissions would let the game do it, else the errno it would have met: the
// overlay's writes fail where the folder's would, so the replay takes the recorded session's course.
int Allowed(const std::string& path, int mode)
{
    return Platform::AccessFailure(path.c_str(), mode);
}

// A new empty file of the overlay's: nothing is left behind however the program ends.
int NewFile()
{
    return Platform::NewScratchFile(!g.temporaryFiles);
}

// A new overlay file with the bytes of the real file at path, or -1 with errno.
int CopyIn(const std::string& path)
{
    const int from = Platform::OpenRegularFile(path.c_str(), O_RDONLY);
    if (from < 0)
        return -1;
    const int to = NewFile();
    int failure = to < 0 ? errno : 0;
    std::array<char, COPY_CHUNK_BYTES> chunk{};
    off_t at = 0;
    while (failure == 0) {
        const ssize_t got = ::pread(from, chunk.data(), chunk.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            failure = got < 0 ? errno : 0;
            break;
        }
        for (ssize_t put = 0; put < got && failure == 0;) {
            const ssize_t n = ::pwrite(to, chunk.data() + put, static_cast<std::size_t>(got - put), at + put);
            if (n < 0 && errno != EINTR)
                failure = errno;
            else if (n > 0)
                put += n;
        }
        at += got;
    }
    ::close(from);
    if (failure != 0) {
        if (to >= 0)
            Platform::CloseScratchFile(to);
        errno = failure;
        return -1;
    }
    return to;
}

int Fail(int failure)
{
    errno = failure;
    return -1;
}

void Clear()
{
    for (const auto& [key, fd] : g.files)
        if (fd != REMOVED)
            Platform::CloseScratchFile(fd);
    g.files.clear();
}

} // namespace

bool Active()
{
    return g.forced || Session::CurrentMode() == Session::Mode::Replay;
}

std::optional<int> Open(const std::string& path, Access access)
{
    if (!Active())
        return std::nullopt;
    const std::optional<Name> name = Split(path);
    if (!name) // The real open meets the same failure, and writes nothing.
        return access == Access::Read ? std::nullopt : std::optional<int>(-1);
    const auto found = g.files.find(name->key);
    const bool held = found != g.files.end() && found->second != REMOVED;
    const bool removed = found != g.files.end() && found->second == REMOVED;
    if (held) {
        if (access == Access::Create && ::ftruncate(found->second, 0) != 0)
            return -1;
        return Platform::DuplicateScratchFile(found->second);
    }
    if (removed && access != Access::Create)
        return Fail(ENOENT);
    if (access == Access::Read)
        return std::nullopt;

    int fd = -1;
    if (access == Access::ReadWrite) {
        if (const int failure = Allowed(path, R_OK | W_OK))
            return Fail(failure);
        fd = CopyIn(path);
    } else {
        struct stat info {};
        const bool real = !removed && ::stat(path.c_str(), &info) == 0;
        if (real && !S_ISREG(info.st_mode))
            return Fail(Platform::NotARegularFile(info));
        if (const int failure = real ? Allowed(path, W_OK) : Allowed(name->folder, W_OK | X_OK))
            return Fail(failure);
        fd = NewFile();
    }
    if (fd < 0)
        return -1;
    g.files[name->key] = fd;
    return Platform::DuplicateScratchFile(fd);
}

std::optional<bool> Exists(const std::string& path)
{
    if (!Active())
        return std::nullopt;
    const std::optional<Name> name = Split(path);
    if (!name)
        return std::nullopt;
    const auto found = g.files.find(name->key);
    if (found == g.files.end())
        return std::nullopt;
    return found->second != REMOVED;
}

std::optional<int> Rename(const std::string& from, const std::string& to)
{
    if (!Active())
        return std::nullopt;
    const std::optional<Name> source = Split(from);
    if (!source)
        return errno;
    const std::optional<Name> target = Split(to);
    if (!target)
        return errno;
    const auto found = g.files.find(source->key);
    if (found != g.files.end() && found->second == REMOVED)
        return ENOENT;
    const bool held = found != g.files.end();
    struct stat info {};
    if (!held) {
        if (::stat(from.c_str(), &info) != 0)
            return errno;
        if (!S_ISREG(info.st_mode))
            return Platform::NotARegularFile(info);
    }
    if (source->key == target->key)
        return 0;
    const auto replaced = g.files.find(target->key);
    const bool targetHeld = replaced != g.files.end() && replaced->second != REMOVED;
    if (replaced == g.files.end() && ::stat(to.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return EISDIR;
    if (const int failure = Allowed(source->folder, W_OK | X_OK))
        return failure;
    if (const int failure = Allowed(target->folder, W_OK | X_OK))
        return failure;
    const int fd = held ? found->second : CopyIn(from);
    if (fd < 0)
        return errno;
    if (targetHeld)
        Platform::CloseScratchFile(replaced->second);
    g.files[target->key] = fd;
    g.files[source->key] = REMOVED;
    return 0;
}

std::optional<int> Remove(const std::string& path)
{
    if (!Active())
        return std::nullopt;
    const std::optional<Name> name = Split(path);
    if (!name)
        return errno;
    const auto found = g.files.find(name->key);
    if (found != g.files.end() && found->second == REMOVED)
        return ENOENT;
    if (found == g.files.end()) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return errno;
        if (S_ISDIR(info.st_mode))
            return EISDIR;
    }
    if (const int failure = Allowed(name->folder, W_OK | X_OK))
        return failure;
    if (found != g.files.end())
        Platform::CloseScratchFile(found->second);
    g.files[name->key] = REMOVED;
    return 0;
}

} // namespace Kit::Overlay

namespace Kit::OverlayTesting {

void Use(bool on)
{
    Overlay::Clear();
    Overlay::g.forced = on;
}

void UseTemporaryFiles(bool on)
{
    Overlay::g.temporaryFiles = on;
}

} // namespace Kit::OverlayTesting
