#pragma once
// A program's answer to --help and -h, given before the kit is touched: no window opens and the
// terminal stays as it is.
#include <cstdio>
#include <cstring>

namespace Kit {

// Whether an argument asks for help. The kit asks too, before the program's first line, so that
// it leaves the terminal alone then.
inline bool AsksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

// Writes usage to standard output and returns true when an argument asks for help.
inline bool AnswerHelp(int argc, char** argv, const char* usage)
{
    if (!AsksForHelp(argc, argv))
        return false;
    std::fputs(usage, stdout);
    return true;
}

} // namespace Kit
