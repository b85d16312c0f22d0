#include "gamekit/progenv.h"

#include "gamekit/internal/commandline.h"
#include "gamekit/internal/progenv_testing.h"
#include "gamekit/internal/session.h"
#include "gamekit/internal/startorder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace ProgEnv {
namespace {

constexpr std::size_t MAX_ARGUMENT_CHARS = 4096;

struct State {
    std::vector<std::string> arguments; // Game thread; set once at start (or by the test hook).
};
State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

void EnsureStarted()
{
    static const bool started = [] {
        if (const std::vector<std::string>* replayed = Session::ReplayedArguments()) {
            g.arguments = *replayed;
            return true;
        }
        g.arguments = CommandLine::Words();
        if (!g.arguments.empty())
            g.arguments.erase(g.arguments.begin());
        return true;
    }();
    (void)started;
}

} // namespace

std::uint32_t ArgNumber()
{
    EnsureStarted();
    return static_cast<std::uint32_t>(g.arguments.size());
}

void GetArg(std::uint32_t n, std::span<char> s)
{
    EnsureStarted();
    std::size_t length = 0;
    if (n < g.arguments.size()) {
        const std::string& word = g.arguments[n];
        length = std::min({word.size(), s.size(), MAX_ARGUMENT_CHARS});
        std::copy_n(word.begin(), length, s.begin());
    }
    if (length < s.size())
        s[length] = '\0';
}

} // namespace ProgEnv

namespace CommandLine {

// The kernel lists the process's words, each ended by 0; the first is the program name.
std::vector<std::string> Words()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = std::min(all.find('\0', start), all.size());
        words.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return words;
}

} // namespace CommandLine

namespace ProgEnvTesting {

void SetArguments(std::vector<std::string> arguments)
{
    ProgEnv::EnsureStarted();
    ProgEnv::g.arguments = std::move(arguments);
}

} // namespace ProgEnvTesting
