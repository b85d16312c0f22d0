// The bee hunt: the title, then one game after another while the player wants to go on.
#include "Hivegrid.h"
#include "gamekit/usage.h"

using Hivegrid::BeginSpel;
using Hivegrid::gVerderSpelen;
using Hivegrid::InitialiseerSpel;
using Hivegrid::Intro;
using Hivegrid::RecordVullen;
using Hivegrid::SpelBordTekenen;

namespace {

constexpr const char* USAGE = "Gebruik: hivegrid\n"
                              "Zoek de verborgen bijen op een bord van zeshoeken.\n"
                              "Toetsen:\n"
                              "  7 8 9           naar linksboven, boven, rechtsboven\n"
                              "  1 2 3           naar linksonder, onder, rechtsonder\n"
                              "  Enter           vak openen\n"
                              "  0               vak markeren of de markering weghalen\n"
                              "  b i p           niveau: Beginner, Intermediate, Professional\n"
                              "  j n             opnieuw spelen, stoppen\n";

} // namespace

int main(int argc, char** argv)
{
    if (Kit::AnswerHelp(argc, argv, USAGE))
        return 0;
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
