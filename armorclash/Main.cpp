// armorclash: a tank battle seen from the player's tank, in wire-frame perspective.
#include "Battle.h"
#include "gamekit/standardlib.h"

// Every run draws differently.
const bool StandardLib::PSEUDO_RANDOM_START = false;

int main()
{
    return Battle::Run() ? 0 : 1;
}
