#include "gamekit/filesys.h"

#include "gamekit/internal/filename.h"
#include "gamekit/internal/overlay.h"
#include "gamekit/internal/session.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSys {
namespace {

using Kit::FileName::PlatformName;
using Kit::FileName::UpToZero;

} // namespace

bool Exists(std::string_view name)
{
    const std::string path = PlatformName(name);
    if (path.empty())
        return false;
    bool exists = false;
    if (const std::optional<bool> own = Kit::Overlay::Exists(path)) {
        exists = *own;
    } else {
        struct stat info {};
        exists = ::stat(path.c_str(), &info) == 0;
    }
    Kit::Session::FileExists(UpToZero(name), exists); // Its answer decides the session's course.
    return exists;
}

bool Rename(std::string_view from, std::string_view to)
{
    const std::string source = PlatformName(from);
    const std::string target = PlatformName(to);
    if (source.empty() || target.empty())
        return false;
    if (const std::optional<int> own = Kit::Overlay::Rename(source, target))
        return *own == 0;
    // Files only, as in a replay, whose overlay holds no folders or devices.
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return std::rename(source.c_str(), target.c_str()) == 0;
}

bool Remove(std::string_view name)
{
    const std::string path = PlatformName(name);
    if (path.empty())
        return false;
    if (const std::optional<int> own = Kit::Overlay::Remove(path))
        return *own == 0;
    return ::unlink(path.c_str()) == 0;
}

} // namespace FileSys
