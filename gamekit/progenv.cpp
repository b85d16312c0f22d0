#include "gamekit/progenv.h"

#include "gamekit/internal/progenv_testing.h"
#include "gamekit/internal/session.h"
#include "gamekit/internal/startorder.h"
#include "gamekit/platform/platform.h"

#include <algorithm>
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
        if (const std::vector<std::string>* replayed = Kit::Session::ReplayedArguments()) {
            g.arguments = *replayed;
            return true;
        }
        g.arguments = Platform::ProgramWords();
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

namespace Kit::ProgEnvTesting {

void SetArguments(std::vector<std::string> arguments)
{
    ProgEnv::EnsureStarted();
    ProgEnv::g.arguments = std::move(arguments);
}

} // namespace Kit::ProgEnvTesting
