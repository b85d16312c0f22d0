// The program blokaz3d: start-up, the intro screen, the game loop on keys and the fall tick, and the
// outro screen with the high-score table and the name entry.
#include "blokaz3d/Bitmap.h"
#include "blokaz3d/Blocks.h"
#include "blokaz3d/Field.h"
#include "blokaz3d/GraphField.h"
#include "blokaz3d/GraphFieldHelp.h"
#include "blokaz3d/HighScore.h"
#include "blokaz3d/Score.h"
#include "gamekit/graph.h"
#include "gamekit/io.h"
#include "gamekit/lib.h"
#include "gamekit/progenv.h"
#include "gamekit/str.h"
#include "gamekit/sysclock.h"
#include "gamekit/usage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

using Bitmap::BLACK;
using Bitmap::DrawBitmap;
using Bitmap::WHITE;
using Blocks::Block;
using Blocks::BlockType;
using Field::PositionAllowed;
using Field::RichtingEn;
using Field::RotatieX;
using Field::RotatieY;
using Field::RotatieZ;
using Field::Twz;
using Field::VerwijderVlakken;
using Field::Wz;
using GraphField::AddShape;
using GraphField::DestroyField;
using GraphField::DrawField;
using GraphField::gDim;
using GraphField::InitField;
using GraphFieldHelp::Redraw;
using HighScore::AddScore;
using HighScore::GetScore;
using HighScore::IsHighScore;
using HighScore::NameType;
using HighScore::PutScore;
using Score::InitScoreBord;
using Score::ScoreBord;
using SysClock::DateTime;

namespace Main {
namespace {

enum MsgType : std::uint8_t {
    Nothing,
    Quit,
    StartMainGame,
    Tick,
    MoveUp,
    MoveDown,
    MoveLeft,
    MoveRight,
    MoveHigher,
    MoveLower,
    RotateXCw,
    RotateXCcw,
    RotateYCw,
    RotateYCcw,
    RotateZCw,
    RotateZCcw,
    Pause,
    Delete,
};

struct VectorType {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

constexpr std::int32_t WINDOW_WIDTH = 950;
constexpr std::int32_t WINDOW_DEPTH = 550;
constexpr std::uint32_t PIT_X = 8;
constexpr std::uint32_t PIT_Y = 8;
constexpr std::uint32_t PIT_Z = 12;
constexpr float FALL_INTERVAL = 1.5f;
constexpr std::uint32_t LOOP_DELAY_MS = 10;
constexpr std::uint32_t BLOCK_SCORE = 10;
constexpr std::uint32_t PLANE_SCORE = 100;
constexpr std::string_view TITLE_PICTURE = "Blokaz3D.bmp";

constexpr unsigned char KEY_BACKSPACE = 8;
constexpr unsigned char KEY_SPACE = ' ';

// All of it belongs to the game's one thread.
struct State {
    bool DebugMode = false;
    bool Verbose = false;
    DateTime CurrentTime{};
    DateTime StartTime{}; // The last tick; kept from one game to the next (zero at start).
    float ClockTick = FALL_INTERVAL;
    bool Paused = false;
    std::unique_ptr<BlockType> CurrentBlock; // The falling block's own shape; empty when none.
    std::uint32_t CubesPlayed = 0;
    std::uint32_t CurrentScore = 0;
    MsgType Msg = Nothing;
    VectorType v{};
    bool EndGame = false;
};
State g;

// ------------------------------------------------------------------------------------------------
// Section: Console lines

void Log(std::string_view text)
{
    if (g.Verbose) {
        IO::WrStr(text);
        IO::WrLn();
    }
}

void LogOpen(std::string_view text)
{
    if (g.Verbose)
        IO::WrStr(text);
}

void LogUnknownKey(unsigned char key)
{
    if (!g.Verbose)
        return;
    IO::WrStr("Unknown key '");
    IO::WrChar(static_cast<char>(key));
    IO::WrStr("' (");
    IO::WrCard(key, 0);
    IO::WrStr(") detected: ignoring");
    IO::WrLn();
}

void LogVector(std::string_view text, const VectorType& p)
{
    if (!g.Verbose)
        return;
    IO::WrStr(text);
    IO::WrInt(p.x, 0);
    IO::WrStr(", ");
    IO::WrInt(p.y, 0);
    IO::WrStr(", ");
    IO::WrInt(p.z, 0);
    IO::WrStr(").");
    IO::WrLn();
}

// Writes the line whatever Verbose says.
void Say(std::string_view text)
{
    IO::WrStr(text);
    IO::WrLn();
}

// ------------------------------------------------------------------------------------------------
// Section: Screens

void ClearWindow()
{
    Graph::Rectangle(0, 0, WINDOW_WIDTH, WINDOW_DEPTH, BLACK, true);
}

void Text(std::int32_t x, std::int32_t y, std::string_view text)
{
    Graph::RawOutText(x, y, WHITE, text);
}

void Intro()
{
    Text(175, 20, "Tobe Wardijk, Fien Oudekerk, Mara Keldervos, Jet Doornkamp en Lot Hazelbeek");
    Text(395, 80, "stellen voor");
    DrawBitmap(325, 130, TITLE_PICTURE);
    Text(375, 250, "met in de hoofdrollen");
    Text(355, 300, "de pijltjes: blokken bewegen ");
    Text(355, 330, "4,7, 5,8, 6,9: blokken draaien");
    Text(355, 360, "0: blokken laten zakken");
    Text(355, 390, "spatie: spel starten ");
    Text(355, 420, "Q: stoppen met spelen");
    Text(355, 450, "P: pauze");
}

// Waits for Q, space or Escape on the intro or outro screen; spaceText is the line for space.
MsgType ScreenHandler(std::string_view spaceText)
{
    for (;;) {
        const unsigned char key = IO::RdKey();
        if (key == 'Q' || key == 'q') {
            Log("Key 'Q' detected: quit");
            return Quit;
        }
        if (key == KEY_SPACE) {
            Log(spaceText);
            return StartMainGame;
        }
        if (key == IO::KEY_ESCAPE) {
            Log("ESC key detected: quit");
            return Quit;
        }
        LogUnknownKey(key);
    }
}

MsgType IntroHandler()
{
    Log("IntroHandler() running, waiting for key.");
    return ScreenHandler("SPACE key detected: launch main game");
}

MsgType OutroHandler()
{
    Log("OutroHandler() running, waiting for key.");
    return ScreenHandler("SPACE key detected: loop to intro");
}

std::string_view NameText(const NameType& naam)
{
    return HighScore::NameText(naam);
}

// The name typed on the outro screen, echoed at (x, y); the cursor "_" stays part of it.
bool GetName(std::uint32_t x, std::uint32_t y, NameType& naam)
{
    const auto px = static_cast<std::int32_t>(x);
    const auto py = static_cast<std::int32_t>(y);
    naam.fill(0);
    naam[0] = '_';
    Graph::RawOutText(px, py, WHITE, NameText(naam));
    std::size_t n = 0;
    for (;;) {
        const unsigned char key = IO::RdKey();
        if (key == IO::KEY_ENTER || key == IO::KEY_ESCAPE)
            return true;
        if (key == 0) {
            // A key without a character (an arrow): its second code is no letter of a name.
            IO::RdKey();
        } else if (key == KEY_BACKSPACE) {
            if (n > 0)
                --n;
            Graph::RawOutText(px, py, BLACK, NameText(naam));
            naam[n] = '_';
            naam[n + 1] = 0;
            Graph::RawOutText(px, py, WHITE, NameText(naam));
        } else if (n < naam.size() - 1) {
            naam[n] = static_cast<char>(key);
            ++n;
            naam[n] = '_';
            Graph::RawOutText(px, py, WHITE, NameText(naam));
        }
    }
}

void ShowScores(std::uint32_t score)
{
    ClearWindow();
    DrawBitmap(250, 20, TITLE_PICTURE);
    Text(300, 120, "H I G H S C O R E S");
    std::int32_t y = 170;
    for (const HighScore::HighScoreType& entry : HighScore::HighScore) {
        if (entry.Score == 0)
            continue;
        Text(200, y, NameText(entry.Name));
        std::array<char, 10> digits{};
        bool ok = true;
        Str::CardToStr(entry.Score, digits, 10, ok);
        Text(400, y, std::string_view(digits.data(), digits.size()));
        y += 20;
    }
    y += 40;
    Text(200, y, "Uw score : ");
    std::array<char, 10> digits{};
    bool ok = true;
    Str::CardToStr(score, digits, 10, ok);
    Text(400, y, std::string_view(digits.data(), digits.size()));
    if (IsHighScore(score)) {
        Text(550, y, "PROFICIAT!");
        y += 40;
        Text(200, y, "Graag uw naam (Enter op het einde): ");
        NameType naam{};
        GetName(450, static_cast<std::uint32_t>(y), naam);
        AddScore(naam, score);
        PutScore();
    }
    Text(200, y + 40, "Q om te eindigen");
    Text(200, y + 60, "SPATIE om opnieuw te spelen");
}

// ------------------------------------------------------------------------------------------------
// Section: Game

// Seconds from t1 to t2. Unlike the time of day alone, the date keeps the difference right across
// midnight.
float TimeDiff(const DateTime& t1, const DateTime& t2)
{
    // Days since a fixed point of the proleptic Gregorian calendar; out-of-range fields (the zero
    // record of program start) are only clamped, since all that matters then is a large difference.
    const auto days = [](const DateTime& t) {
        const std::int64_t month = t.month < 1 ? 1 : t.month > 12 ? 12 : t.month;
        const std::int64_t y = std::int64_t{t.year} - (month <= 2 ? 1 : 0);
        const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
        const std::int64_t yoe = y - era * 400;
        const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
        const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe;
    };
    const auto d = [](std::uint32_t a, std::uint32_t b) {
        return static_cast<double>(a) - static_cast<double>(b);
    };
    const double seconds = static_cast<double>(days(t2) - days(t1)) * 86400.0 + d(t2.hour, t1.hour) * 3600.0 +
                           d(t2.minute, t1.minute) * 60.0 + d(t2.second, t1.second) +
                           d(t2.fractions, t1.fractions) / 100.0;
    return static_cast<float>(seconds);
}

VectorType Vector(std::int32_t x, std::int32_t y, std::int32_t z)
{
    return {x, y, z};
}

MsgType ArrowMessage()
{
    const unsigned char code = IO::RdKey();
    switch (code) {
    case IO::SCAN_UP:
        Log("Up");
        return MoveUp;
    case IO::SCAN_DOWN:
        Log("Down");
        return MoveDown;
    case IO::SCAN_LEFT:
        Log("Left");
        return MoveLeft;
    case IO::SCAN_RIGHT:
        Log("Right");
        return MoveRight;
    default:
        if (g.Verbose) {
            IO::WrStr("none: unknown key '");
            IO::WrChar(static_cast<char>(code));
            IO::WrStr("' (");
            IO::WrCard(code, 0);
            IO::WrStr(") detected: ignoring");
            IO::WrLn();
        }
        return Nothing;
    }
}

MsgType MainMessageGenerator()
{
    SysClock::GetClock(g.CurrentTime);
    const float passed = TimeDiff(g.StartTime, g.CurrentTime);
    if (passed > g.ClockTick) {
        Log("Clock Tick.");
        g.StartTime = g.CurrentTime;
        return Tick;
    }
    // A clock set back would hold the tick off until it caught up again; start counting anew.
    if (passed < 0)
        g.StartTime = g.CurrentTime;
    if (!IO::KeyPressed())
        return Nothing;
    const unsigned char key = IO::RdKey();
    switch (key) {
    case 'Q':
    case 'q':
        Log("Key 'Q' detected: quit");
        return Quit;
    case IO::KEY_ESCAPE:
        Log("ESC Key detected: quit");
        return Quit;
    case 'P':
    case 'p':
        Log("Key 'P' detected: Pause");
        return Pause;
    case '0':
        Log("Key '0' detected: Moving down");
        return MoveLower;
    case '4':
        Log("Key '4' detected: Rotate X Cw");
        return RotateXCw;
    case '7':
        Log("Key '7' detected: Rotate X Ccw");
        return RotateXCcw;
    case '5':
        Log("Key '5' detected: Rotate Z Cw");
        return RotateZCw;
    case '8':
        Log("Key '8' detected: Rotate Z Ccw");
        return RotateZCcw;
    case '6':
        Log("Key '6' detected: Rotate Y Cw");
        return RotateYCw;
    case '9':
        Log("Key '9' detected: Rotate Y Ccw");
        return RotateYCcw;
    case '+':
        Log("Key '+' detected: Moving up");
        return g.DebugMode ? MoveHigher : Nothing;
    case '.':
        Log("Key '.' detected: Deleting current block");
        return g.DebugMode ? Delete : Nothing;
    case 0:
        LogOpen("Key NULL detected: Arrow ");
        return ArrowMessage();
    default:
        LogUnknownKey(key);
        return Nothing;
    }
}

bool Move(VectorType& v0, const VectorType& dv)
{
    if (!g.CurrentBlock)
        return false;
    const VectorType moved = Vector(v0.x + dv.x, v0.y + dv.y, v0.z + dv.z);
    if (!PositionAllowed(moved.x, moved.y, moved.z, *g.CurrentBlock) || g.Paused)
        return false;
    v0 = moved;
    LogVector("Block moved to (", v0);
    return true;
}

void Fix(VectorType& v)
{
    Log("Block fixed.");
    AddShape(v.x, v.y, v.z, *g.CurrentBlock);
    const std::uint32_t n = VerwijderVlakken();
    if (g.Verbose) {
        IO::WrCard(n, 0);
        IO::WrStr(" planes found and removed!");
        IO::WrLn();
    }
    g.CurrentScore += PLANE_SCORE * n + BLOCK_SCORE;
    ++g.CubesPlayed;
    g.CurrentBlock.reset();
    DrawField(true);
}

bool CreateNewBlock(VectorType& v)
{
    Log("No current block, creating one...");
    g.CurrentBlock = std::make_unique<BlockType>();
    std::uint32_t total = 0;
    for (const Blocks::BlockRc& b : Block)
        total += b.Prob;
    const std::uint32_t r = Lib::RANDOM(total);
    const std::uint32_t i = Blocks::ChooseBlock(Block, r);
    if (g.Verbose) {
        IO::WrStr("Random() returned ");
        IO::WrCard(r, 0);
        IO::WrStr(" , belonging to block ");
        IO::WrCard(i, 0);
        IO::WrLn();
    }
    *g.CurrentBlock = Block[i].Shape;
    const auto top = static_cast<std::int32_t>(gDim.z);
    v = Vector(static_cast<std::int32_t>(gDim.x / 2) - 2, static_cast<std::int32_t>(gDim.y / 2) - 2, top);
    while (!PositionAllowed(v.x, v.y, v.z, *g.CurrentBlock)) {
        if (v.z < top - 4)
            break;
        --v.z;
    }
    return v.z >= top - 4;
}

struct Rotation {
    std::string_view text;
    void (*turn)(BlockType*, RichtingEn);
    RichtingEn direction;
    RichtingEn undo;
};

// For y and z the message named "Cw" turns with Twz and says so; the game has always had it so.
Rotation RotationOf(MsgType msg)
{
    switch (msg) {
    case RotateXCw:
        return {"Trying rotate X Cw:", RotatieX, Wz, Twz};
    case RotateXCcw:
        return {"Trying rotate X Ccw:", RotatieX, Twz, Wz};
    case RotateYCw:
        return {"Trying rotate Y Ccw:", RotatieY, Twz, Wz};
    case RotateYCcw:
        return {"Trying rotate Y Cw:", RotatieY, Wz, Twz};
    case RotateZCw:
        return {"Trying rotate Z Ccw:", RotatieZ, Twz, Wz};
    default:
        return {"Trying rotate Z Cw:", RotatieZ, Wz, Twz};
    }
}

void Rotate(MsgType msg)
{
    if (!g.CurrentBlock)
        return;
    const Rotation r = RotationOf(msg);
    LogOpen(r.text);
    r.turn(g.CurrentBlock.get(), r.direction);
    if (PositionAllowed(g.v.x, g.v.y, g.v.z, *g.CurrentBlock)) {
        Log("Allowed, redrawing...");
    } else {
        Log("Denied");
        r.turn(g.CurrentBlock.get(), r.undo);
    }
}

// Carries out one message; FALSE when it ends the game.
bool Carry(MsgType msg)
{
    switch (msg) {
    case Nothing:
        return true;
    case Quit:
        Log("Quit command: quiting to outro...");
        return false;
    case Tick:
        if (g.CurrentBlock && !g.Paused && !Move(g.v, Vector(0, 0, -1))) {
            Fix(g.v);
            if (g.CurrentScore > HighScore::HighScore[HighScore::ENTRIES - 1].Score)
                ScoreBord(Score::GAME_INFO_ACT, "HIGH SCORE", 0);
        }
        if (!g.CurrentBlock) {
            if (!CreateNewBlock(g.v))
                return false;
            LogVector("Block created @ (", g.v);
        }
        return true;
    case MoveUp:
        Move(g.v, Vector(0, -1, 0));
        return true;
    case MoveDown:
        Move(g.v, Vector(0, 1, 0));
        return true;
    case MoveLeft:
        Move(g.v, Vector(-1, 0, 0));
        return true;
    case MoveRight:
        Move(g.v, Vector(1, 0, 0));
        return true;
    case MoveHigher:
        Move(g.v, Vector(0, 0, 1));
        return true;
    case MoveLower:
        Move(g.v, Vector(0, 0, -1));
        return true;
    case RotateXCw:
    case RotateXCcw:
    case RotateYCw:
    case RotateYCcw:
    case RotateZCw:
    case RotateZCcw:
        Rotate(msg);
        return true;
    case Pause:
        g.Paused = !g.Paused;
        if (g.Paused) {
            Log("Pause set to ON");
            ScoreBord(Score::GAME_INFO_ACT, "PAUSED", 0);
        } else {
            Log("Pause set to OFF");
            ScoreBord(Score::GAME_INFO_ACT, "", 0);
        }
        return true;
    case Delete:
        g.CurrentBlock.reset();
        return CreateNewBlock(g.v);
    default:
        Log("Unknown Command recieved.");
        return true;
    }
}

void InitGame()
{
    Log("Initializing all vars...");
    ClearWindow();
    InitField(PIT_X, PIT_Y, PIT_Z, true);
    DrawField(true);
    g.CurrentScore = 0;
    g.CubesPlayed = 0;
    g.ClockTick = FALL_INTERVAL;
    g.Paused = false;
    SysClock::GetClock(g.CurrentTime);
    g.CurrentBlock.reset();
    Lib::RANDOMIZE();
    InitScoreBord();
    GetScore();
    ScoreBord(Score::HIGH_SCORE_ACT, "", HighScore::HighScore[HighScore::ENTRIES - 1].Score);
    Log("Done... activating main msgloop.");
}

void MainGame()
{
    InitGame();
    for (;;) {
        g.Msg = MainMessageGenerator();
        if (!Carry(g.Msg))
            break;
        if (g.Msg != Nothing && g.Msg != Delete && !g.Paused)
            Redraw(g.v.x, g.v.y, g.v.z, g.CurrentBlock.get(), g.CurrentScore, g.CubesPlayed);
        Lib::Delay(LOOP_DELAY_MS);
    }
    g.CurrentBlock.reset();
}

void EndOfGame()
{
    Log("Main Game exited, ereasing screen...");
    ClearWindow();
    DestroyField();
    Log("Flushing keyboard buffer");
    while (IO::KeyPressed())
        IO::RdKey();
    Log("Launching Outro");
    ShowScores(g.CurrentScore);
    Log("Outro displayed, running key handler");
    if (OutroHandler() == Quit) {
        Log("Quit command: quiting the game...");
        g.EndGame = true;
    } else {
        Log("StartMainGame command: looping to Intro");
        g.EndGame = false;
    }
}

// ------------------------------------------------------------------------------------------------
// Section: Start-up

// Switches up to the first argument that does not start with "-"; only the first two characters
// count, and other letters than d and v are ignored.
void GetArg()
{
    const std::uint32_t count = ProgEnv::ArgNumber();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::array<char, 256> arg{};
        ProgEnv::GetArg(i, arg);
        if (arg[0] != '-')
            return;
        if (arg[1] == 'd') {
            g.DebugMode = true;
            Say("DebugMode activated!");
        } else if (arg[1] == 'v') {
            g.Verbose = true;
            Say("Verbosity activated!");
        }
    }
}

bool StartUp()
{
    GetArg();
    Log("Initializing the Graphic window");
    if (!Graph::Init(0, 0, WINDOW_WIDTH, WINDOW_DEPTH)) {
        Say("Initialization of Graphic window FAILED! Quiting...");
        return false;
    }
    Log("Graphics initialized.");
    Log("Testing clock readout");
    if (!SysClock::CanGetClock()) {
        Say("Clock CANNOT be read! Quiting...");
        return false;
    }
    Log("Clock test succeded.");
    return true;
}

int Run()
{
    if (!StartUp())
        return 1;
    for (;;) {
        Log("Starting Intro");
        ClearWindow();
        Intro();
        Log("Intro displayed, running Intro message handler");
        if (IntroHandler() == Quit) {
            Log("Quit command: quiting...");
            return 0;
        }
        MainGame();
        EndOfGame();
        if (g.EndGame)
            break;
    }
    Log("Program terminated normaly, quitting...");
    if (g.Verbose)
        IO::WrLn();
    return 0;
}

} // namespace
} // namespace Main

namespace {

constexpr const char* USAGE =
    "Gebruik: blokaz3d [-d] [-v]\n"
    "Blokken vallen in een put van 8 x 8 vakken en 12 lagen; vul hele vlakken om ze te laten verdwijnen.\n"
    "  -d  twee toetsen om te testen: + tilt het blok op, . ruilt het voor een nieuw\n"
    "  -v  een regel op de console voor elke beslissing van het spel\n"
    "Toetsen:\n"
    "  pijltjes        blok bewegen\n"
    "  4/7 5/8 6/9     blok draaien om de x-as, de rechte as, de y-as\n"
    "  0               blok laten zakken\n"
    "  P               pauze\n"
    "  spatie          spel starten, opnieuw spelen\n"
    "  Q of Esc        stoppen met spelen\n";

} // namespace

int main(int argc, char** argv)
{
    if (Kit::AnswerHelp(argc, argv, USAGE))
        return 0;
    return Main::Run();
}
