// armorclash: a tank battle seen from the player's tank, in wire-frame perspective.
#include "Battle.h"
#include "gamekit/standardlib.h"
#include "gamekit/usage.h"

// Every run draws differently.
const bool StandardLib::PSEUDO_RANDOM_START = false;

namespace {

constexpr const char* USAGE = "Usage: armorclash\n"
                              "A tank battle seen from your own tank against five enemy tanks.\n"
                              "Keys:\n"
                              "  8 or Up, 2 or Down       drive forward, backward\n"
                              "  4 or Left, 6 or Right    turn the hull\n"
                              "  7 9                      turn the view and the gun left, right\n"
                              "  space                    fire\n"
                              "  q                        end the battle; on the final page, leave\n";

} // namespace

int main(int argc, char** argv)
{
    if (Kit::AnswerHelp(argc, argv, USAGE))
        return 0;
    return Battle::Run() ? 0 : 1;
}
