#include "gamekit/internal/ending.h"

#include "gamekit/platform/platform.h"

#include <cstdio>
#include <cstdlib>

namespace Kit {

void WriteErrorLine(std::string_view line)
{
    // The console's text first, so that both streams on one terminal read in the order written.
    Platform::FlushOutput();
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void EndProgram(std::string_view message, int status)
{
    if (!message.empty())
        WriteErrorLine(message);
    Platform::FlushOutput();
    std::fflush(stdout);
    std::exit(status);
}

} // namespace Kit
