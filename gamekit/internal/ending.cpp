#include "gamekit/internal/ending.h"

#include <cstdio>
#include <cstdlib>

namespace Kit {

void EndProgram(std::string_view message, int status)
{
    if (!message.empty()) {
        std::fwrite(message.data(), 1, message.size(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    std::fflush(stdout);
    std::exit(status);
}

} // namespace Kit
