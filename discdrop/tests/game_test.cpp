// The whole program, headless, driven through a pipe: every console text of a session, and the board
// in the graphics window as the kit's snapshot shows it.
#include <gtest/gtest.h>

#include <png.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A run that takes longer has hung: the child is killed and the test fails.
constexpr auto RUN_LIMIT = 45s;

// Whether the program finds something to open its window on.
enum class Display { Headless, None };

// Starts the program with its standard streams on pipes and reads what it writes.
class Program {
public:
    explicit Program(const std::vector<std::string>& settings, Display display = Display::Headless)
    {
        signal(SIGPIPE, SIG_IGN); // A program that ended early must not end the test with it.
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view entry(*e);
            if (!entry.starts_with("SDL_") && !entry.starts_with("GAMEKIT_") &&
                !entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY="))
                env.emplace_back(entry);
        }
        for (const std::string& s : settings)
            env.push_back(s);
        if (display == Display::Headless)
            env.emplace_back("SDL_VIDEODRIVER=dummy");
        env.emplace_back("SDL_AUDIODRIVER=dummy");
        std::vector<char*> envp;
        for (std::string& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);

        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        char program[] = DISCDROP_PROGRAM;
        char* argv[] = {program, nullptr};
        if (posix_spawn(&pid_, program, &actions, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        close(err[1]);
        input_ = in[1];
        output_ = out[0];
        errors_ = err[0];
    }

    ~Program()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {input_, output_, errors_})
            if (fd >= 0)
                close(fd);
    }

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    const std::string& Output() const { return out_; }
    const std::string& Errors() const { return err_; }

    void Write(std::string_view text)
    {
        while (!text.empty() && input_ >= 0) {
            const ssize_t n = write(input_, text.data(), text.size());
            if (n <= 0)
                return;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    void CloseInput()
    {
        if (input_ >= 0)
            close(input_);
        input_ = -1;
    }

    // Reads until the output holds text count times; false when the time runs out or the output ends.
    bool ReadUntil(std::string_view text, std::size_t count, Clock::time_point deadline)
    {
        while (Occurrences(text) < count) {
            if (!ReadSome(deadline))
                return false;
        }
        return true;
    }

    // Closes the input, reads both streams to their end and waits for the exit. The exit status, or
    // -1 when the program did not end in time (it is then killed).
    int Finish(Clock::time_point deadline)
    {
        CloseInput();
        while (ReadSome(deadline)) {
        }
        while (Clock::now() < deadline) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }

private:
    std::size_t Occurrences(std::string_view text) const
    {
        std::size_t n = 0;
        for (std::size_t at = out_.find(text); at != std::string::npos;
             at = out_.find(text, at + text.size()))
            ++n;
        return n;
    }

    // Waits for output on either stream; false at the deadline or when both streams ended.
    bool ReadSome(Clock::time_point deadline)
    {
        for (;;) {
            pollfd fds[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
            if (output_ < 0 && errors_ < 0)
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= 0ms)
                return false;
            const int ready = poll(fds, 2, static_cast<int>(left.count()));
            if (ready <= 0)
                continue;
            bool got = false;
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0)
                    continue;
                char buffer[4096];
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
                    got = true;
                } else {
                    close(fds[i].fd);
                    (i == 0 ? output_ : errors_) = -1;
                }
            }
            if (got)
                return true;
        }
    }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    std::string out_;
    std::string err_;
};

struct Session {
    std::string output;
    std::string errors;
    int status = -1;
};

// Runs a whole session with all of its input given at once.
Session Play(std::string_view input, Display display = Display::Headless)
{
    Program program({}, display);
    EXPECT_TRUE(program.Started());
    program.Write(input);
    Session s;
    s.status = program.Finish(Clock::now() + RUN_LIMIT);
    s.output = program.Output();
    s.errors = program.Errors();
    return s;
}

std::string Spaces(std::size_t n)
{
    return std::string(n, ' ');
}

std::string Underscores(std::size_t n)
{
    return std::string(n, '_');
}

const std::string CLEAR(25, '\n');
const std::string TITLE =
    CLEAR + "  Eindwerk Programmeertechnieken -- Eerste Bachelor Informatica\n" + " " + Underscores(19) +
    "\n\n" + "  Prof. A. Zuilenburg\n" + "  Ass. B. Kolomvaart\n" + " " + Underscores(18) + "\n\n\n\n\n" +
    Spaces(19) + Underscores(31) + " \n\n" + Spaces(20) + "D I S C D R O P\n" + Spaces(19) + Underscores(31) +
    "\n\n\n\n" + " DOOR :\n\n" +
    "   * Anna Vierling\n   * Bram Schijfman\n   * Carla Rijvers\n   * Daan Zetmaker\n" + Spaces(40) +
    "Druk op enter om te beginnen ...";
const std::string MENU =
    CLEAR + "  Maak uw keuze tussen :\n" + "     1. een wedstrijd tussen twee spelers\n" +
    "     2. een wedstrijd tegen de computer\n" + "     3. spelregels\n" + "     4. afsluiten.\n" + "\n" +
    "(Tijdens het spel is het steeds mogelijk te stoppen. Hiervoor kolom 0 intikken.)\n" +
    "  Voer hier het overeenkomstige cijfer in : " + CLEAR;
const std::string FINAL = CLEAR + "   Met dank aan :\n" + "   " + Underscores(14) + "\n\n\n" +
                          "     * Prof. A. Zuilenburg, voor de cursus Programmeertechnieken\n\n" +
                          "     * Ass. B. Kolomvaart, voor de oefeningen en de tips\n";
const std::string PRESS_ENTER = Spaces(57) + "Druk op enter ...";
const std::string RULES =
    std::string(" Enkele Spelregels \n") + " " + Underscores(17) + " \n\n" +
    " Als het uw beurt is, bepaalt u in welke kolom u een schijf wilt laten zakken.\n\n" +
    " De winnaar is hij die het eerst met zijn schijven op het bord een lijn van vier heeft "
    "kunnen maken.\n\n" +
    " Veel plezier ermee !\n\n\n" + PRESS_ENTER;
const std::string LEVEL = CLEAR + " Tik nu het gewenste niveau in (1 tot 3) :\n" +
                          " (niveau 1 is gemakkelijker te verslaan dan niveau 3)\n";
const std::string WHO_BEGINS =
    CLEAR + "  Wie speelt er eerst ?\n\n" + "     1. traditioneel laat ik de speler beginnen\n" +
    "     2. of ik (de pc) begin\n\n" + "  (Elke andere invoer dan 2 laat de speler beginnen)\n\n" + CLEAR;
const std::string ASK = "Geef a.u.b. het nummer van de kolom in. (Antwoord 0 => wedstrijd stopt)\n";
const std::string FULL_COLUMN = "Deze kolom is reeds vol. Speel a.u.b. opnieuw.\n";
// The end of a session after a match: back to the menu, stop, thank-you screen.
const std::string LEAVE = MENU + FINAL;

std::string Turn(int player)
{
    return "Het is nu de beurt van speler " + std::to_string(player) + ".\n" + ASK;
}

// The prompts of a two-player match of n moves, player 1 first.
std::string Turns(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += Turn(i % 2 + 1);
    return text;
}

std::string ComputerPlayed(int column)
{
    return "De computer speelde kolom  " + std::to_string(column) + ".\n";
}

TEST(Game, TwoPlayersPlayToAWin)
{
    const Session s = Play("\n1\n1\n2\n1\n2\n1\n2\n1\n\n4\n\n");
    EXPECT_EQ(s.output,
              TITLE + MENU + Turns(7) + "\nSpeler 1 is winnaar. Proficiat!\n" + PRESS_ENTER + LEAVE);
    EXPECT_EQ(s.status, 0) << s.errors;
}

TEST(Game, AFullColumnIsRefusedAndTheSamePlayerAskedAgain)
{
    const Session s = Play("\n1\n3\n3\n3\n3\n3\n3\n3\n5\n0\n\n4\n\n");
    EXPECT_EQ(s.output, TITLE + MENU + Turns(6) + Turn(1) + FULL_COLUMN + Turn(1) + Turn(2) + "\n\n" +
                            PRESS_ENTER + LEAVE);
    EXPECT_EQ(s.status, 0) << s.errors;
}

TEST(Game, TheLastDiscFillsTheBoardAndCompletesFour)
{
    // No four in a row until the 42nd disc, player 2's, tops column 7 with a vertical line.
    std::string input = "\n1\n";
    for (char column : std::string_view("141121121426223233433644545565667677375757"))
        input += std::string(1, column) + "\n";
    const Session s = Play(input + "\n4\n\n");
    EXPECT_EQ(s.output, TITLE + MENU + Turns(42) +
                            "\nGelijkspel --- Speel opnieuw.Speler 2 is winnaar. Proficiat!\n" + PRESS_ENTER +
                            LEAVE);
    EXPECT_EQ(s.status, 0) << s.errors;
}

struct StopCase {
    const char* name;
    const char* columns;
    int prompts;
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class GameStops : public testing::TestWithParam<StopCase> {};

TEST_P(GameStops, TheMatchEndsAtOnce)
{
    const StopCase& c = GetParam();
    const Session s = Play(std::string("\n1\n") + c.columns + "\n4\n\n");
    EXPECT_EQ(s.output, TITLE + MENU + Turns(c.prompts) + "\n\n" + PRESS_ENTER + LEAVE);
    EXPECT_EQ(s.status, 0) << s.errors;
}

INSTANTIATE_TEST_SUITE_P(Columns, GameStops,
                         testing::Values(StopCase{"Zero", "0\n", 1}, StopCase{"Word", "genoeg\n", 1},
                                         StopCase{"NineIgnored", "9\n0\n", 1},
                                         StopCase{"NineIgnoredThenPlayed", "9\n4\n0\n", 2}),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST(Game, RulesTwiceOpenNoWindow)
{
    // Without a display, any attempt to open the window would say so.
    const Session s = Play("\n3\n\n3\n\n4\n\n", Display::None);
    EXPECT_EQ(s.output, TITLE + MENU + RULES + MENU + RULES + LEAVE);
    EXPECT_EQ(s.errors, "");
    EXPECT_EQ(s.status, 0) << s.errors;
}

TEST(Game, WithoutAWindowTheMatchIsPlayedInTheConsole)
{
    const Session s = Play("\n1\n1\n2\n1\n2\n1\n2\n1\n\n4\n\n", Display::None);
    EXPECT_EQ(s.output, TITLE + MENU + "Sorry, grafische verwerking blokkeert.\n" + Turns(7) +
                            "\nSpeler 1 is winnaar. Proficiat!\n" + PRESS_ENTER + LEAVE);
    EXPECT_EQ(s.status, 0) << s.errors;
}

class ComputerBegins : public testing::TestWithParam<int> {};

TEST_P(ComputerBegins, InTheCentreAndTheMovesAreCountedWhenStopped)
{
    const Session s = Play("\n2\n" + std::to_string(GetParam()) + "\n2\n0\n\n4\n\n");
    EXPECT_EQ(s.output, TITLE + MENU + LEVEL + WHO_BEGINS + ComputerPlayed(4) + ASK + "\n\n" +
                            "Het aantal zetten is:    1\n\n" + PRESS_ENTER + LEAVE);
    EXPECT_EQ(s.status, 0) << s.errors;
}

INSTANTIATE_TEST_SUITE_P(Levels, ComputerBegins, testing::Values(1, 2, 3));

TEST(Game, TheComputerWinsAgainstAPlayerWhoOnlyBuildsUp)
{
    // Level 1 plays the centre, blocks the human's three in column 7, and completes its own four.
    const Session s = Play("\n2\n1\n1\n7\n7\n7\n7\n1\n\n4\n\n");
    EXPECT_EQ(s.output, TITLE + MENU + LEVEL + WHO_BEGINS + ASK + ComputerPlayed(4) + ASK +
                            ComputerPlayed(4) + ASK + ComputerPlayed(7) + ASK + ComputerPlayed(4) + ASK +
                            ComputerPlayed(4) + "\n" +
                            "  Ik heb u verslaan. Probeer opnieuw. (Geef gewoon op.)\n" +
                            "Het aantal zetten is:   10\n\n" + PRESS_ENTER + LEAVE);
    EXPECT_EQ(s.status, 0) << s.errors;
}

TEST(Game, ThePlayerBeatsLevelOneWithTwoThreats)
{
    // Column 4 taken to its fifth row sends the computer to column 1; then row 1 gets two open ends.
    const Session s = Play("\n2\n1\n1\n4\n4\n4\n5\n3\n2\n\n4\n\n");
    EXPECT_EQ(s.output, TITLE + MENU + LEVEL + WHO_BEGINS + ASK + ComputerPlayed(4) + ASK +
                            ComputerPlayed(4) + ASK + ComputerPlayed(1) + ASK + ComputerPlayed(1) + ASK +
                            ComputerPlayed(6) + ASK + "\n" + "  U hebt tegen mij gewonnen.\n" +
                            "Het aantal zetten is:   11\n\n" + PRESS_ENTER + LEAVE);
    EXPECT_EQ(s.status, 0) << s.errors;
}

TEST(Game, StopShowsTheThankYouScreenAndEndsWell)
{
    // Menu numbers outside 1 to 4 are read over without a word.
    const Session s = Play("\n7\n0\n4\n\n");
    EXPECT_EQ(s.output, TITLE + MENU + FINAL);
    EXPECT_EQ(s.status, 0) << s.errors;
}

// Section: the picture

struct Rgb {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<png_byte> bytes; // Three a pixel, rows top first.

    std::uint32_t At(std::int32_t x, std::int32_t y) const
    {
        const png_byte* px = &bytes[(static_cast<std::size_t>(y) * width + x) * 3];
        return static_cast<std::uint32_t>(px[0]) << 16 | static_cast<std::uint32_t>(px[1]) << 8 | px[2];
    }
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

bool ReadPng(const std::string& path, Rgb& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<std::int32_t>(image.width);
    picture.height = static_cast<std::int32_t>(image.height);
    picture.bytes.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.bytes.data(), 0, nullptr) != 0;
}

bool WritePng(const std::string& path, const Rgb& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.bytes.data(), 0, nullptr) != 0;
}

bool WaitForFile(const std::filesystem::path& path, Clock::time_point deadline)
{
    while (!std::filesystem::exists(path)) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// What the default palette shows.
constexpr std::uint32_t BLACK = 0x000000;
constexpr std::uint32_t DARK_RED = 0x800000;  // 1, the board.
constexpr std::uint32_t DARK_BLUE = 0x000080; // 4, player 1.
constexpr std::uint32_t GREEN = 0x00FF00;     // 14, player 2.

TEST(Game, TheBoardShowsEveryDiscInItsCellAndColour)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("discdrop-snapshot-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Program program({"GAMEKIT_SNAPSHOT_DIR=" + folder.string()});
    ASSERT_TRUE(program.Started());
    const Clock::time_point deadline = Clock::now() + RUN_LIMIT;
    program.Write("\n1\n4\n4\n3\n5\n5\n2\n");
    // The seventh question comes once the sixth disc has landed.
    ASSERT_TRUE(program.ReadUntil(std::string_view(ASK).substr(0, ASK.size() - 1), 7, deadline))
        << program.Output();
    kill(program.Pid(), SIGUSR1);
    ASSERT_TRUE(WaitForFile(folder / "snapshot-001.png", deadline));
    program.Write("0\n\n4\n\n");
    EXPECT_EQ(program.Finish(deadline), 0);

    Rgb shot;
    ASSERT_TRUE(ReadPng((folder / "snapshot-001.png").string(), shot));
    std::filesystem::remove_all(folder);
    ASSERT_EQ(shot.width, 705);
    ASSERT_EQ(shot.height, 625);

    // Cell (row, column) is centred at (100 column - 50, 100 (7 - row) - 50).
    struct Cell {
        int row, column;
        std::uint32_t colour;
    };
    const Cell cells[] = {
        {1, 4, DARK_BLUE}, {2, 4, GREEN}, {1, 3, DARK_BLUE}, {1, 5, GREEN}, {2, 5, DARK_BLUE}, {1, 2, GREEN},
        {1, 1, BLACK},     {3, 4, BLACK}, {2, 3, BLACK},     {1, 6, BLACK}, {5, 4, BLACK},     {1, 7, BLACK},
    };
    for (const Cell& c : cells) {
        const int x = 100 * c.column - 50, y = 100 * (7 - c.row) - 50;
        EXPECT_EQ(shot.At(x, y), c.colour) << "row " << c.row << ", column " << c.column;
        EXPECT_EQ(shot.At(x + 40, y), c.colour) << "row " << c.row << ", column " << c.column;
        EXPECT_EQ(shot.At(x + 48, y + 48), DARK_RED) << "between the holes";
    }

    const std::string golden = std::string(DISCDROP_GOLDEN_DIR) + "/board_after_six_moves.png";
    if (const char* update = std::getenv("GAMEKIT_UPDATE_GOLDEN");
        update != nullptr && std::string(update) == "1") {
        ASSERT_TRUE(WritePng(golden, shot));
        return;
    }
    Rgb expected;
    ASSERT_TRUE(ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(shot == expected) << "the screen differs from " << golden;
}

} // namespace
