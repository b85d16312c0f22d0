// The program: title page, then menu after menu until the user stops; each match opens the graphics
// window and closes it again at its end.
#include "discdrop/discdrop.h"

#include "gamekit/graph.h"
#include "gamekit/io.h"
#include "gamekit/usage.h"

#include <cassert>

using discdrop::Computer;
using discdrop::Final;
using discdrop::Initialisatie;
using discdrop::instel;
using discdrop::Instelling_Computer;
using discdrop::Keuze;
using discdrop::keuze;
using discdrop::Kolom;
using discdrop::kolom_computer;
using discdrop::MatchNul;
using discdrop::nbr_zetten;
using discdrop::p;
using discdrop::Scherm_wissen;
using discdrop::Speel;
using discdrop::Speelveld;
using discdrop::stop;
using discdrop::STOP;
using discdrop::Voorblad;
using discdrop::VOR;
using discdrop::wie;

namespace {

using discdrop::COMPUTER;
using discdrop::PLAYER_ONE;
using discdrop::PLAYER_TWO;
using discdrop::WrLine;

constexpr const char* PRESS_ENTER =
    "                                                         Druk op enter ...";

bool MatchOver()
{
    return VOR != 0 || MatchNul || stop;
}

void ComputerZet()
{
    kolom_computer = Computer(instel);
    assert(kolom_computer >= 1 && kolom_computer <= discdrop::COLUMNS);
    Speel(COMPUTER, kolom_computer);
    IO::WrStr("De computer speelde kolom ");
    IO::WrCard(kolom_computer, 2);
    WrLine(".");
}

void WaitForEnterAndCloseWindow()
{
    IO::WrStr(PRESS_ENTER);
    IO::RdStr(p);
    Graph::Exit();
}

void TweeSpelers()
{
    Speelveld();
    for (;;) {
        Speel(PLAYER_ONE, Kolom(PLAYER_ONE));
        if (MatchOver())
            break;
        Speel(PLAYER_TWO, Kolom(PLAYER_TWO));
        if (MatchOver())
            break;
    }
    IO::WrLn();
    if (MatchNul)
        IO::WrStr("Gelijkspel --- Speel opnieuw.");
    if (VOR != 0) {
        IO::WrStr("Speler ");
        IO::WrCard(VOR == PLAYER_ONE ? 1 : 2, 1);
        WrLine(" is winnaar. Proficiat!");
    } else {
        IO::WrLn();
    }
    WaitForEnterAndCloseWindow();
}

void TegenDeComputer()
{
    instel = Instelling_Computer();
    Scherm_wissen();
    WrLine("  Wie speelt er eerst ?");
    IO::WrLn();
    WrLine("     1. traditioneel laat ik de speler beginnen");
    WrLine("     2. of ik (de pc) begin");
    IO::WrLn();
    WrLine("  (Elke andere invoer dan 2 laat de speler beginnen)");
    IO::WrLn();
    wie = IO::RdCard();
    Scherm_wissen();
    Speelveld();
    if (wie == 2)
        ComputerZet();
    for (;;) {
        Speel(PLAYER_TWO, Kolom(PLAYER_TWO));
        if (MatchOver())
            break;
        ComputerZet();
        if (VOR != 0 || MatchNul)
            break;
    }
    IO::WrLn();
    if (MatchNul)
        IO::WrStr("  Gelijkspel --- Speel opnieuw.");
    if (VOR == PLAYER_TWO)
        IO::WrStr("  U hebt tegen mij gewonnen.");
    if (VOR == COMPUTER)
        IO::WrStr("  Ik heb u verslaan. Probeer opnieuw. (Geef gewoon op.)");
    IO::WrLn();
    IO::WrStr("Het aantal zetten is: ");
    IO::WrCard(nbr_zetten, 4);
    IO::WrLn();
    IO::WrLn();
    WaitForEnterAndCloseWindow();
}

void Spelregels()
{
    WrLine(" Enkele Spelregels ");
    WrLine(" _________________ ");
    IO::WrLn();
    WrLine(" Als het uw beurt is, bepaalt u in welke kolom u een schijf wilt laten zakken.");
    IO::WrLn();
    WrLine(" De winnaar is hij die het eerst met zijn schijven op het bord een lijn van vier heeft kunnen "
           "maken.");
    IO::WrLn();
    WrLine(" Veel plezier ermee !");
    IO::WrLn();
    IO::WrLn();
    IO::WrStr(PRESS_ENTER);
    IO::RdStr(p);
}

} // namespace

namespace {

constexpr const char* USAGE = "Gebruik: discdrop\n"
                              "Vier op een rij, tegen een tweede speler of tegen de computer.\n"
                              "Toetsen (op de console of in het venster):\n"
                              "  1 tot 7, Enter  een schijf in die kolom laten vallen\n"
                              "  0, Enter        de wedstrijd stoppen\n"
                              "  menu 1 2 3 4    twee spelers, tegen de computer, spelregels, afsluiten\n"
                              "  Enter           verder na het voorblad, de spelregels en een wedstrijd\n";

} // namespace

int main(int argc, char** argv)
{
    if (Kit::AnswerHelp(argc, argv, USAGE))
        return 0;
    Scherm_wissen();
    Voorblad();
    for (;;) {
        Initialisatie();
        keuze = Keuze();
        Scherm_wissen();
        switch (keuze) {
        case 1:
            TweeSpelers();
            break;
        case 2:
            TegenDeComputer();
            break;
        case 3:
            Spelregels();
            break;
        default:
            STOP = true;
            break;
        }
        if (STOP) {
            Final();
            IO::RdStr(p);
            return 0;
        }
    }
}
