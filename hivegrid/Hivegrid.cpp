// Sections: Rules, Drawing, Game flow.
#include "Hivegrid.h"

#include "StandardBitmap.h"
#include "gamekit/graph.h"
#include "gamekit/io.h"
#include "gamekit/lib.h"
#include "gamekit/wholestr.h"

#include <cmath>
#include <cstring>
#include <string_view>

using StandardBitmap::DrawBitmapFile;

namespace Hivegrid {
namespace {

constexpr float ZIJDE = 18.0f; // Side of a board hexagon.
constexpr float MIDDEN_Y = 370.0f;

constexpr std::uint32_t VENSTER_BREEDTE = 1024;
constexpr std::uint32_t VENSTER_HOOGTE = 760;

constexpr std::uint32_t KLEUR_ACHTERGROND = 1;
constexpr std::uint32_t KLEUR_TITEL_ZESHOEK = 2;
constexpr std::uint32_t KLEUR_RECORD_TEKST = 8;
constexpr std::uint32_t KLEUR_TEKST = 12;
constexpr std::uint32_t KLEUR_RAND = 15;
constexpr std::uint32_t KLEUR_PANEEL = 8;
constexpr std::uint32_t KLEUR_PANEEL_TEKST = 2;

constexpr std::string_view BIJ_KLEIN = "..\\project\\bee4tris.bmp";
constexpr std::string_view BIJ_TITEL = "..\\project\\bee4bis.bmp";
constexpr std::string_view BIJ_EINDE = "..\\project\\bee4.bmp";
constexpr std::string_view TITEL = "..\\project\\titel.bmp";

constexpr std::string_view KIES_NIVEAU = "Ben je een Beginner (b) ,Intermediate (i) ,Professional (p) : ";
constexpr std::string_view NOG_EENS = "Wil je nog een keer proberen? Ja of Neen?";

struct coordRc {
    float x;
    float y;
};
enum coordEn : std::uint8_t { FIRST, SECOND, THIRD, FOURTH, FIFTH, SIXTH, SEVENTH, EIGHTH };

constexpr std::array<coordRc, EIGHTH + 1> TITEL_ZESHOEKEN = {{
    {272.0f, 380.0f},
    {392.0f, 310.72f},
    {392.0f, 449.28f},
    {512.0f, 241.44f},
    {512.0f, 518.56f},
    {632.0f, 310.72f},
    {632.0f, 449.28f},
    {752.0f, 380.0f},
}};

struct Credit {
    std::int32_t x;
    std::int32_t y;
    std::string_view naam;
};
constexpr std::array<Credit, 5> CREDITS = {{
    {202, 450, "Zoem Raatmaker"},
    {318, 520, "Nel Nectarveld"},
    {468, 589, "Dar Stuifmeel"},
    {593, 520, "Wassel Honingdauw"},
    {713, 450, "Korf van Zwermen"},
}};

struct Legenda {
    std::int32_t x;
    std::int32_t y;
    std::string_view tekst;
};
constexpr std::array<Legenda, 9> TOETSEN = {{
    {10, 560, "TOETSEN:"},
    {100, 560, "1 (linksonder)"},
    {100, 580, "2 (onder)"},
    {100, 600, "3 (rechtsonder)"},
    {100, 620, "7 (linksboven)"},
    {100, 640, "8 (boven)"},
    {100, 660, "9 (rechtsboven)"},
    {100, 680, "0 (vakje aanduiden waar vermoedelijk een bij zit!!"},
    {100, 700, "ENTER (vakje aanduiden)"},
}};

constexpr std::array<std::array<std::string_view, 8>, 6> CIJFER_RIJEN = {{
    {"aaabbaaa", "aabbbaaa", "abbbbaaa", "aaabbaaa", "aaabbaaa", "aaabbaaa", "aabbbbaa", "aabbbbaa"},
    {"aaccccaa", "acccccca", "accaacca", "aaaaccaa", "aaaccaaa", "aaccaaaa", "acccccca", "acccccca"},
    {"aadddaaa", "adddddaa", "adaaadda", "aaadddaa", "aaadddaa", "adaaadda", "adddddaa", "aadddaaa"},
    {"aaeeaaaa", "aaeeaaaa", "aaeeaeea", "aeeaaeea", "aeeeeeea", "aeeeeeee", "aaaaaeea", "aaaaaeea"},
    {"affffffa", "affaaaaa", "affaaaaa", "afffffaa", "aaaafffa", "aaaaaffa", "afffffaa", "afffffaa"},
    {"aaaggaaa", "aaggaaaa", "aggaaaaa", "agggggaa", "aggaagga", "aggaagga", "aggaagga", "aaggggaa"},
}};
constexpr std::array<std::uint32_t, 7> LETTER_KLEUREN = {9, 16, 13, 5, 4, 6, 12};

GegevensRc& Vak(std::uint32_t i, std::uint32_t j)
{
    return gCoordAr[i][j];
}

GegevensRc& Buur(std::int32_t i, std::int32_t j, std::uint32_t d)
{
    return gCoordAr[static_cast<std::uint32_t>(i + gBewegingVectoren[d].x)]
                   [static_cast<std::uint32_t>(j + gBewegingVectoren[d].y)];
}

// The direction of a move key, or RICHTINGEN for any other key.
std::uint32_t RichtingVan(std::uint32_t key)
{
    switch (key) {
    case '7':
        return UPLEFT;
    case '8':
        return UP;
    case '9':
        return UPRIGHT;
    case '1':
        return DOWNLEFT;
    case '2':
        return DOWN;
    case '3':
        return DOWNRIGHT;
    default:
        return RICHTINGEN;
    }
}

bool VerlaatVeld(std::uint32_t i, std::uint32_t j, std::uint32_t key)
{
    const std::uint32_t n = gGrootteBord;
    switch (key) {
    case '9':
        return i == n;
    case '8':
        return i == n || j == 1;
    case '7':
        return j == 1;
    case '3':
        return j == n;
    case '2':
        return i == 1 || j == n;
    case '1':
        return i == 1;
    default:
        return true;
    }
}

void Tekst(std::int32_t x, std::int32_t y, std::uint32_t kleur, std::string_view tekst)
{
    Graph::RawOutText(x, y, kleur, tekst);
}

void Getal(std::int32_t x, std::int32_t y, std::uint32_t kleur, std::uint32_t n)
{
    std::array<char, 12> tekst{};
    WholeStr::CardToStr(n, tekst);
    Tekst(x, y, kleur, std::string_view(tekst.data(), std::strlen(tekst.data())));
}

void Plaatje(std::uint32_t x, std::uint32_t y, std::string_view naam)
{
    std::uint32_t breedte = 0; // The game has no use for the picture's size.
    std::uint32_t hoogte = 0;
    DrawBitmapFile(x, y, naam, breedte, hoogte);
}

void SchermWissen()
{
    Graph::Rectangle(1, 1, VENSTER_BREEDTE, VENSTER_HOOGTE, KLEUR_ACHTERGROND, true);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Section: Rules

void InitialiseerSpel()
{
    gBewegingVectoren[UPLEFT] = {0, -1};
    gBewegingVectoren[UP] = {1, -1};
    gBewegingVectoren[UPRIGHT] = {1, 0};
    gBewegingVectoren[DOWNLEFT] = {-1, 0};
    gBewegingVectoren[DOWN] = {-1, 1};
    gBewegingVectoren[DOWNRIGHT] = {0, 1};
    InitialiseerBord();
}

void InitialiseerBord()
{
    for (auto& rij : gCoordAr) {
        for (GegevensRc& vak : rij) {
            vak.bij = false;
            vak.misschienBij = false;
            vak.aangeklikt = false;
            vak.kleur = KLEUR_BEDEKT;
        }
    }
    const std::uint32_t rand = gGrootteBord + 1;
    for (std::uint32_t k = 0; k <= BORD_RAND; ++k) {
        gCoordAr[0][k].aantalBijen = RAND_WAARDE;
        gCoordAr[k][0].aantalBijen = RAND_WAARDE;
        if (rand <= BORD_RAND) {
            gCoordAr[rand][k].aantalBijen = RAND_WAARDE;
            gCoordAr[k][rand].aantalBijen = RAND_WAARDE;
        }
    }
}

void PlaceBees(std::uint32_t i0, std::uint32_t j0)
{
    const std::uint32_t n = gGrootteBord;
    // Only the first cell is kept free, so there is always room when bees < N * N.
    if (n == 0 || gAantalBijen >= n * n)
        return;
    for (std::uint32_t geplaatst = 0; geplaatst < gAantalBijen; ++geplaatst) {
        for (;;) {
            const std::uint32_t x = Lib::RANDOM(n) + 1;
            const std::uint32_t y = Lib::RANDOM(n) + 1;
            if (!Vak(x, y).bij && !(x == i0 && y == j0)) {
                Vak(x, y).bij = true;
                break;
            }
        }
    }
}

void InitialiseerSpelBord(std::uint32_t i, std::uint32_t j)
{
    for (int regel = 0; regel < 30; ++regel)
        IO::WrLn();
    Lib::RANDOMIZE();
    PlaceBees(i, j);
    CheckBijHeelBord();
}

std::uint32_t CheckBijPerVak(std::int32_t i, std::int32_t j)
{
    if (gCoordAr[static_cast<std::uint32_t>(i)][static_cast<std::uint32_t>(j)].bij)
        return BIJ_WAARDE;
    std::uint32_t bijen = 0;
    for (std::uint32_t d = 0; d < RICHTINGEN; ++d)
        if (Buur(i, j, d).bij)
            ++bijen;
    return bijen;
}

void CheckBijHeelBord()
{
    for (std::uint32_t x = 1; x <= gGrootteBord; ++x)
        for (std::uint32_t y = 1; y <= gGrootteBord; ++y)
            Vak(x, y).aantalBijen =
                CheckBijPerVak(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
}

void LegeVakjes(std::int32_t i, std::int32_t j)
{
    if (gCoordAr[static_cast<std::uint32_t>(i)][static_cast<std::uint32_t>(j)].aantalBijen != 0)
        return;
    for (std::uint32_t d = UPLEFT; d <= DOWNRIGHT; ++d) {
        const std::int32_t ni = i + gBewegingVectoren[d].x;
        const std::int32_t nj = j + gBewegingVectoren[d].y;
        GegevensRc& buur = gCoordAr[static_cast<std::uint32_t>(ni)][static_cast<std::uint32_t>(nj)];
        const auto ui = static_cast<std::uint32_t>(ni);
        const auto uj = static_cast<std::uint32_t>(nj);
        if (buur.aantalBijen == 0 && !buur.aangeklikt && !buur.misschienBij) {
            buur.aangeklikt = true;
            buur.kleur = KLEUR_OPEN;
            TekenZeshoek(ui, uj, true);
            LegeVakjes(ni, nj);
        } else if (buur.aantalBijen == RAND_WAARDE || buur.misschienBij) {
            // The flood never enters the sentinel ring or a marked cell.
        } else {
            // A number, or an empty cell uncovered before: redrawn, which ends the recursion here.
            buur.aangeklikt = true;
            buur.kleur = KLEUR_OPEN;
            TekenZeshoek(ui, uj, true);
        }
    }
}

void CheckVakje(std::uint32_t i, std::uint32_t j)
{
    GegevensRc& vak = Vak(i, j);
    if (vak.aangeklikt)
        return;
    vak.aangeklikt = true;
    vak.kleur = KLEUR_OPEN;
    TekenZeshoek(i, j, true);
    LegeVakjes(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j));
    vak.kleur = KLEUR_CURSOR;
    TekenZeshoek(i, j, true);
}

void UncoverFirstCell(std::uint32_t i0, std::uint32_t j0)
{
    GegevensRc& vak = Vak(i0, j0);
    vak.aangeklikt = true;
    InitialiseerSpelBord(i0, j0);
    vak.kleur = KLEUR_OPEN;
    TekenZeshoek(i0, j0, true);
    LegeVakjes(static_cast<std::int32_t>(i0), static_cast<std::int32_t>(j0));
    vak.kleur = KLEUR_CURSOR;
    TekenZeshoek(i0, j0, true);
}

void CheckBeweging(std::uint32_t& i, std::uint32_t& j, std::uint32_t key)
{
    const std::uint32_t d = RichtingVan(key);
    const auto ti = static_cast<std::uint32_t>(static_cast<std::int32_t>(i) + gBewegingVectoren[d].x);
    const auto tj = static_cast<std::uint32_t>(static_cast<std::int32_t>(j) + gBewegingVectoren[d].y);
    GegevensRc& verlaten = Vak(i, j);
    GegevensRc& doel = Vak(ti, tj);

    // An uncovered cell is never marked, so its uncovered state is looked at first.
    const bool verlatenBij = !verlaten.aangeklikt && verlaten.misschienBij;
    const bool doelBij = !doel.aangeklikt && doel.misschienBij;
    verlaten.kleur = verlaten.aangeklikt     ? KLEUR_OPEN
                     : verlaten.misschienBij ? KLEUR_AANGEDUID
                                             : KLEUR_BEDEKT;
    TekenZeshoek(i, j, verlaten.aangeklikt);
    doel.kleur = KLEUR_CURSOR;
    TekenZeshoek(ti, tj, doel.aangeklikt);
    if (verlatenBij)
        DrawMarkBee(i, j);
    if (doelBij)
        DrawMarkBee(ti, tj);
    i = ti;
    j = tj;
}

void Beweeg(std::uint32_t& i, std::uint32_t& j, std::uint32_t key, bool firstPhase)
{
    if (key == TOETS_AANDUIDEN) {
        GegevensRc& vak = Vak(i, j);
        if (firstPhase || vak.aangeklikt)
            return;
        if (vak.misschienBij) {
            vak.misschienBij = false;
            vak.kleur = KLEUR_CURSOR;
            TekenZeshoek(i, j, false);
            --gBijenAangeduid;
            BijenEnTijdTellen(gBijenAangeduid, gTijd);
        } else if (gBijenAangeduid < gAantalBijen) {
            vak.misschienBij = true;
            vak.kleur = KLEUR_AANGEDUID;
            TekenZeshoek(i, j, false);
            DrawMarkBee(i, j);
            ++gBijenAangeduid;
            BijenEnTijdTellen(gBijenAangeduid, gTijd);
        }
        return;
    }
    if (RichtingVan(key) == RICHTINGEN || VerlaatVeld(i, j, key))
        return;
    CheckBeweging(i, j, key);
    ++gTijd;
    BijenEnTijdTellen(gBijenAangeduid, gTijd);
}

void CheckEindeSpel()
{
    std::uint32_t open = 0;
    for (std::uint32_t i = 1; i <= gGrootteBord; ++i)
        for (std::uint32_t j = 1; j <= gGrootteBord; ++j)
            if (Vak(i, j).aangeklikt)
                ++open;
    gEindeSpel = open == gGrootteBord * gGrootteBord - gAantalBijen;
}

// ---------------------------------------------------------------------------------------------------
// Section: Drawing

void Zeshoek(float xMiddelpunt, float yMiddelpunt, float lengteZijde, std::uint32_t kleur, bool gevuld)
{
    const float h = std::sqrt(3.0f) / 2.0f * lengteZijde;
    const float halve = lengteZijde / 2.0f;
    const std::array<float, 7> xs = {xMiddelpunt - halve, xMiddelpunt + halve, xMiddelpunt + lengteZijde,
                                     xMiddelpunt + halve, xMiddelpunt - halve, xMiddelpunt - lengteZijde,
                                     xMiddelpunt - halve};
    const std::array<float, 7> ys = {yMiddelpunt - h, yMiddelpunt - h, yMiddelpunt,    yMiddelpunt + h,
                                     yMiddelpunt + h, yMiddelpunt,     yMiddelpunt - h};
    std::array<std::int32_t, 7> px{};
    std::array<std::int32_t, 7> py{};
    for (std::size_t k = 0; k < px.size(); ++k) {
        // Toward zero, as the unsigned conversion of the non-negative coordinates the game uses.
        px[k] = static_cast<std::int32_t>(xs[k]);
        py[k] = static_cast<std::int32_t>(ys[k]);
    }
    Graph::Polygon(7, px, py, kleur, gevuld);
}

float XcoordBerekenen(std::uint32_t x, std::uint32_t y)
{
    return static_cast<float>(x + y) * 1.5f * ZIJDE + gXcoordBegin;
}

float YcoordBerekenen(std::uint32_t x, std::uint32_t y)
{
    const float verschil = static_cast<float>(static_cast<std::int32_t>(x) - static_cast<std::int32_t>(y));
    return MIDDEN_Y - verschil * (std::sqrt(3.0f) / 2.0f) * ZIJDE;
}

void RecordVullen()
{
    for (std::uint32_t x = 1; x <= gGrootteBord; ++x) {
        for (std::uint32_t y = 1; y <= gGrootteBord; ++y) {
            Vak(x, y).positieX = XcoordBerekenen(x, y);
            Vak(x, y).positieY = YcoordBerekenen(x, y);
        }
    }
}

void TekenZeshoek(std::uint32_t i, std::uint32_t j, bool cijfer)
{
    const GegevensRc& vak = Vak(i, j);
    Zeshoek(vak.positieX, vak.positieY, ZIJDE, vak.kleur, true);
    Zeshoek(vak.positieX, vak.positieY, ZIJDE, KLEUR_RAND, false);
    if (cijfer)
        BijenRond(i, j);
}

void BijenRond(std::uint32_t i, std::uint32_t j)
{
    const GegevensRc& vak = Vak(i, j);
    // Only counts 1..6 have a sprite; bee and sentinel cells are never drawn with a number.
    if (vak.aantalBijen == 0 || vak.aantalBijen > RICHTINGEN)
        return;
    CreateBitmaps();
    CijfersPlaatsen(gCijfers, vak.aantalBijen,
                    static_cast<std::uint32_t>(static_cast<std::int32_t>(vak.positieX) - 4),
                    static_cast<std::uint32_t>(static_cast<std::int32_t>(vak.positieY) - 6));
}

void CijfersPlaatsen(const gIconAr& icons, std::uint32_t k, std::uint32_t l, std::uint32_t m)
{
    for (std::uint32_t r = 1; r <= 8; ++r) {
        for (std::uint32_t s = 1; s <= 8; ++s) {
            const auto letter = static_cast<std::uint32_t>(icons[k][r - 1][s - 1] - 'a');
            const std::uint32_t kleur = letter < gColorMap.size() ? gColorMap[letter] : 0;
            Graph::Plot(static_cast<std::int32_t>(l + s), static_cast<std::int32_t>(m + r), kleur);
        }
    }
}

void CreateBitmaps()
{
    gColorMap = LETTER_KLEUREN;
    for (std::size_t k = 0; k < CIJFER_RIJEN.size(); ++k)
        for (std::size_t r = 0; r < 8; ++r)
            for (std::size_t s = 0; s < 8; ++s)
                gCijfers[k + 1][r][s] = CIJFER_RIJEN[k][r][s];
}

void BijenEnTijdTellen(std::uint32_t marked, std::uint32_t time)
{
    Graph::Rectangle(0, 0, 300, 150, KLEUR_PANEEL, true);
    Tekst(10, 50, KLEUR_PANEEL_TEKST, "BIJEN:      ");
    Tekst(10, 70, KLEUR_PANEEL_TEKST, "TIJD:        ");
    Getal(70, 50, KLEUR_PANEEL_TEKST, gAantalBijen - marked);
    Getal(70, 70, KLEUR_PANEEL_TEKST, time);
}

void SpelBordTekenen()
{
    SchermWissen();
    for (std::uint32_t i = 1; i <= gGrootteBord; ++i) {
        for (std::uint32_t j = 1; j <= gGrootteBord; ++j) {
            Vak(i, j).kleur = KLEUR_BEDEKT;
            TekenZeshoek(i, j, false);
        }
    }
    BijenEnTijdTellen(0, 0);
}

void DrawMarkBee(std::uint32_t i, std::uint32_t j)
{
    const GegevensRc& vak = Vak(i, j);
    Plaatje(static_cast<std::uint32_t>(static_cast<std::int32_t>(vak.positieX) - 11),
            static_cast<std::uint32_t>(static_cast<std::int32_t>(vak.positieY) - 10), BIJ_KLEIN);
}

// ---------------------------------------------------------------------------------------------------
// Section: Game flow

void Toetsen()
{
    for (const Legenda& regel : TOETSEN)
        Tekst(regel.x, regel.y, KLEUR_TEKST, regel.tekst);
}

void Intro()
{
    gVerderSpelen = true;
    gHighScore.tijd = 1000;
    if (!Graph::Init(1, 1, VENSTER_BREEDTE, VENSTER_HOOGTE)) {
        IO::WrStr("Sorry, graphics doesn't work");
        IO::WrLn();
        // Nothing can be shown without the window, so the program ends instead of playing blind.
        gVerderSpelen = false;
        return;
    }
    SchermWissen();
    for (const coordRc& p : TITEL_ZESHOEKEN) {
        for (int stap = 1000; stap >= 0; --stap) {
            const auto l = static_cast<float>(stap);
            Zeshoek(p.x + l, p.y, 80.0f, KLEUR_ACHTERGROND, false);
            Zeshoek(p.x + l - 1.0f, p.y, 80.0f, KLEUR_RAND, false);
            Lib::Delay(1);
        }
    }
    for (const coordRc& p : TITEL_ZESHOEKEN) {
        Lib::Delay(250);
        Zeshoek(p.x, p.y, 79.0f, KLEUR_TITEL_ZESHOEK, true);
    }
    Lib::Delay(250);
    Plaatje(470, 335, BIJ_TITEL);
    Plaatje(300, 30, TITEL);
    for (const Credit& c : CREDITS)
        Tekst(c.x, c.y, KLEUR_TEKST, c.naam);
    Graph::HLine(1, 2, 3, 0);
    (void)IO::RdKey();
    Toetsen();
    Tekst(10, 160, KLEUR_TEKST, "Vind de bijen en vang ze zonder gestoken te worden!!! ");
    Tekst(10, 190, KLEUR_TEKST, KIES_NIVEAU);
    Graph::HLine(1, 2, 3, 0);
    Verderspelen();
}

void Verderspelen()
{
    for (;;) {
        gLevel = static_cast<char>(IO::RdKey());
        switch (gLevel) {
        case 'b':
            gGrootteBord = 9;
            gAantalBijen = 12;
            gXcoordBegin = 235.0f;
            return;
        case 'i':
            gGrootteBord = 13;
            gAantalBijen = 30;
            gXcoordBegin = 120.0f;
            return;
        case 'p':
            gGrootteBord = 19;
            gAantalBijen = 70;
            gXcoordBegin = -32.0f;
            return;
        default:
            IO::WrLn();
        }
    }
}

void BeginSpel()
{
    gTijd = 0;
    gBijenAangeduid = 0;
    std::uint32_t i = gGrootteBord / 2 + 1;
    std::uint32_t j = gGrootteBord / 2 + 1;
    Vak(i, j).kleur = KLEUR_CURSOR;
    TekenZeshoek(i, j, false);
    EersteBeweging(i, j);
    VerdereBeweging(i, j);
}

void EersteBeweging(std::uint32_t& i, std::uint32_t& j)
{
    for (;;) {
        const std::uint32_t key = IO::RdKey();
        if (key == TOETS_ENTER) {
            UncoverFirstCell(i, j);
            return;
        }
        Beweeg(i, j, key, true);
    }
}

void VerdereBeweging(std::uint32_t i, std::uint32_t j)
{
    for (;;) {
        CheckEindeSpel();
        if (gEindeSpel && gBijenAangeduid == gAantalBijen) {
            Highscore();
            return;
        }
        const std::uint32_t key = IO::RdKey();
        if (key != TOETS_ENTER) {
            Beweeg(i, j, key, false);
            continue;
        }
        const GegevensRc& vak = Vak(i, j);
        if (vak.misschienBij)
            continue;
        if (vak.bij) {
            Einde(true);
            return;
        }
        CheckVakje(i, j);
    }
}

void Highscore()
{
    if (gTijd < 1000) {
        gHighScore.niveau = gLevel;
        Graph::Rectangle(0, 610, 300, 760, 0, true);
        if (gTijd < gHighScore.tijd) {
            gHighScore.tijd = gTijd;
            Tekst(10, 630, KLEUR_RECORD_TEKST, "Wat is uw naam?  ");
            IO::RdStr(gHighScore.naam);
            const std::string_view naam(gHighScore.naam.data(),
                                        strnlen(gHighScore.naam.data(), gHighScore.naam.size()));
            Tekst(10, 650, KLEUR_RECORD_TEKST, "PROFICIAT, ");
            Tekst(110, 650, KLEUR_RECORD_TEKST, naam);
            Tekst(10, 670, KLEUR_RECORD_TEKST, "U hebt de beste tijd: ");
            Getal(10, 690, KLEUR_RECORD_TEKST, gTijd);
            Tekst(30, 690, KLEUR_RECORD_TEKST, "    in het ");
            switch (gHighScore.niveau) {
            case 'b':
                Tekst(100, 690, KLEUR_RECORD_TEKST, "beginner-level!!");
                break;
            case 'i':
                Tekst(100, 690, KLEUR_RECORD_TEKST, "intermediate-level!!");
                break;
            case 'p':
                Tekst(100, 690, KLEUR_RECORD_TEKST, "professional-level!!");
                break;
            default:
                break;
            }
        } else {
            const std::string_view naam(gHighScore.naam.data(),
                                        strnlen(gHighScore.naam.data(), gHighScore.naam.size()));
            Tekst(10, 630, KLEUR_RECORD_TEKST, "Sorry, u bent niet snel genoeg...");
            Tekst(10, 650, KLEUR_RECORD_TEKST, "De beste tijd is ");
            Getal(110, 650, KLEUR_RECORD_TEKST, gHighScore.tijd);
            Tekst(10, 670, KLEUR_RECORD_TEKST, "Gepresteerd door ");
            Tekst(130, 670, KLEUR_RECORD_TEKST, naam);
        }
    }
    (void)IO::RdKey();
    Einde(false);
}

void Einde(bool gestoken)
{
    SchermWissen();
    Plaatje(325, 160, BIJ_EINDE);
    if (gestoken)
        Tekst(10, 20, KLEUR_TEKST, "Je bent gestoken door een bij!!");
    Tekst(10, 40, KLEUR_TEKST, NOG_EENS);
    for (;;) {
        const unsigned char key = IO::RdKey();
        if (key == 'j') {
            Tekst(10, 40, KLEUR_TEKST, KIES_NIVEAU);
            Verderspelen();
            SchermWissen();
            return;
        }
        if (key == 'n') {
            gVerderSpelen = false;
            IO::WrStr("boe");
            return;
        }
        Tekst(10, 40, KLEUR_TEKST, NOG_EENS);
    }
}

} // namespace Hivegrid
