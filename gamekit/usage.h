#pragma once
// A program's answer to --help and -h, given before the kit is touched: no window opens and the
// terminal stays as it is.
#include <cstdio>
#include <cstring>

namespace Kit {

// Writes usage to standard output and returns true when an argument asks for help.
inline bool AnswerHelp(int argc, char** argv, const char* usage)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return true;
        }
    }
    return false;
}

} // namespace Kit
