#include "gamekit/filesys.h"

#include <algorithm>
#include <string>
#include <sys/stat.h>

namespace FileSys {

bool Exists(std::string_view name)
{
    std::string path(name.substr(0, std::min(name.find('\0'), name.size())));
    if (path.empty())
        return false;
    std::replace(path.begin(), path.end(), '\\', '/');
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace FileSys
