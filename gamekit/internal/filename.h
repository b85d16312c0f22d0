#pragma once
// A file name as the games give it (Latin-1, backslashes between folders, maybe a trailing zero) and
// as this platform opens it.
#include <algorithm>
#include <string>
#include <string_view>

namespace Kit::FileName {

// The name up to its first zero, as the games' fixed-size names end.
inline std::string_view UpToZero(std::string_view name)
{
    return name.substr(0, std::min(name.find('\0'), name.size()));
}

// Every backslash read as a slash: "..\project\titel.bmp" is "../project/titel.bmp".
inline std::string PlatformName(std::string_view name)
{
    std::string path(UpToZero(name));
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace Kit::FileName
