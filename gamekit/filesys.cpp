#include "gamekit/filesys.h"

#include "gamekit/internal/session.h"

#include <algorithm>
#include <string>
#include <sys/stat.h>

namespace FileSys {

bool Exists(std::string_view name)
{
    std::string path(name.substr(0, std::min(name.find('\0'), name.size())));
    if (path.empty())
        return false;
    const std::string asked = path;
    std::replace(path.begin(), path.end(), '\\', '/');
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    Session::FileExists(asked, exists); // Its answer decides the session's course.
    return exists;
}

} // namespace FileSys
