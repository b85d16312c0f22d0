// The bee hunt: the title, then one game after another while the player wants to go on.
#include "Hivegrid.h"

using Hivegrid::BeginSpel;
using Hivegrid::gVerderSpelen;
using Hivegrid::InitialiseerSpel;
using Hivegrid::Intro;
using Hivegrid::RecordVullen;
using Hivegrid::SpelBordTekenen;

int main()
{
    Intro();
    // Intro leaves gVerderSpelen FALSE only when the window could not be opened.
    if (!gVerderSpelen)
        return 1;
    while (gVerderSpelen) {
        RecordVullen();
        InitialiseerSpel();
        SpelBordTekenen();
        BeginSpel();
    }
    return 0;
}
