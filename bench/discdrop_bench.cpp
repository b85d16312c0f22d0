// The computer player of discdrop as it is: how often each level wins against a random player and
// against the other levels, and what one choice of column costs.
//
// Every pairing plays GAMES games, the side that begins alternating. A level always answers a board the
// same way, so games between two levels begin with OPENING_PLIES random discs; games against the
// random player begin from the empty board.
#include "discdrop/discdrop.h"
#include "gamekit/graph.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace discdrop;

constexpr int GAMES = 2000;
constexpr int OPENING_PLIES = 4;
constexpr int RANDOM_PLAYER = 0; // Players 1 to 3 are the levels.

// Whose disc lies in each cell, 0 for none, 1 or 2 for the sides.
using Owners = std::array<std::array<std::uint8_t, COLUMNS + 2>, ROWS + 2>;

struct Match {
    Owners owners{};
    std::uint32_t full = 0;
    std::mt19937* random = nullptr;
    std::array<std::vector<std::int64_t>, 4>* callNs = nullptr; // Per level.
};

// The board as the side to move sees it: its own discs the computer's, the other's the human's.
void ShowBoardTo(const Match& m, std::uint8_t side)
{
    for (std::uint32_t r = 0; r <= ROWS + 1; ++r)
        for (std::uint32_t c = 0; c <= COLUMNS + 1; ++c)
            A[r][c] = m.owners[r][c] == 0 ? EMPTY : m.owners[r][c] == side ? COMPUTER : PLAYER_TWO;
    n_volle = m.full;
}

std::uint32_t RandomColumn(Match& m)
{
    std::uint32_t column;
    do {
        column = std::uniform_int_distribution<std::uint32_t>(1, COLUMNS)(*m.random);
    } while (m.owners[ROWS][column] != 0);
    return column;
}

std::uint32_t Choose(Match& m, int player, std::uint8_t side)
{
    if (player == RANDOM_PLAYER)
        return RandomColumn(m);
    ShowBoardTo(m, side);
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t column = Computer(static_cast<std::uint32_t>(player));
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    (*m.callNs)[player].push_back(ns.count());
    return column;
}

// Drops the side's disc; true when it completes four.
bool Drop(Match& m, std::uint8_t side, std::uint32_t column)
{
    ShowBoardTo(m, side);
    const std::uint32_t h = Hoogte(column);
    const bool four = VOR_Test(h, column, COMPUTER);
    m.owners[h][column] = side;
    if (h == ROWS)
        ++m.full;
    return four;
}

// 1 or 2 for the winning side, 0 for a draw.
int PlayGame(int first, int second, int opening, std::mt19937& random,
             std::array<std::vector<std::int64_t>, 4>& callNs)
{
    Match m;
    m.random = &random;
    m.callNs = &callNs;
    const int players[3] = {0, first, second};
    for (int ply = 0; m.full < COLUMNS; ++ply) {
        const std::uint8_t side = ply % 2 == 0 ? 1 : 2;
        const std::uint32_t column = ply < opening ? RandomColumn(m) : Choose(m, players[side], side);
        if (Drop(m, side, column))
            return side;
    }
    return 0;
}

const char* Name(int player)
{
    static const char* const NAMES[] = {"random", "level 1", "level 2", "level 3"};
    return NAMES[player];
}

void PrintTournament()
{
    std::mt19937 random(5);
    std::array<std::vector<std::int64_t>, 4> callNs;
    const int pairings[][2] = {
        {1, RANDOM_PLAYER}, {2, RANDOM_PLAYER}, {3, RANDOM_PLAYER}, {2, 1}, {3, 1}, {3, 2}};
    std::printf("%-22s %6s %9s %9s %7s\n", "pairing (A vs B)", "games", "A wins", "B wins", "draws");
    for (const auto& pairing : pairings) {
        const int a = pairing[0], b = pairing[1];
        const int opening = b == RANDOM_PLAYER ? 0 : OPENING_PLIES;
        int wins = 0, losses = 0, draws = 0;
        for (int game = 0; game < GAMES; ++game) {
            const bool aFirst = game % 2 == 0;
            const int winner = PlayGame(aFirst ? a : b, aFirst ? b : a, opening, random, callNs);
            if (winner == 0)
                ++draws;
            else if ((winner == 1) == aFirst)
                ++wins;
            else
                ++losses;
        }
        char label[32];
        std::snprintf(label, sizeof label, "%s vs %s", Name(a), Name(b));
        std::printf("%-22s %6d %8.1f%% %8.1f%% %6.1f%%\n", label, GAMES, 100.0 * wins / GAMES,
                    100.0 * losses / GAMES, 100.0 * draws / GAMES);
    }
    std::printf("\n%-10s %8s %16s\n", "level", "calls", "median call (ns)");
    for (int level = 1; level <= 3; ++level) {
        std::vector<std::int64_t>& ns = callNs[level];
        std::nth_element(ns.begin(), ns.begin() + ns.size() / 2, ns.end());
        std::printf("%-10s %8zu %16lld\n", Name(level), ns.size(), static_cast<long long>(ns[ns.size() / 2]));
    }
    std::printf("\n");
    std::fflush(stdout);
}

// Positions from random games, each with the computer to move and the board not full.
std::vector<Owners> Positions()
{
    std::mt19937 random(11);
    std::array<std::vector<std::int64_t>, 4> unused;
    std::vector<Owners> positions;
    while (positions.size() < 512) {
        Match m;
        m.random = &random;
        m.callNs = &unused;
        const int plies = std::uniform_int_distribution<int>(0, 30)(random);
        bool over = false;
        for (int ply = 0; ply < plies && !over; ++ply)
            over = Drop(m, ply % 2 == 0 ? 1 : 2, RandomColumn(m));
        if (!over && m.full < COLUMNS)
            positions.push_back(m.owners);
    }
    return positions;
}

void BM_Computer(benchmark::State& state)
{
    const auto level = static_cast<std::uint32_t>(state.range(0));
    const std::vector<Owners> positions = Positions();
    std::vector<Board> boards;
    std::vector<std::uint32_t> fullCounts;
    for (const Owners& o : positions) {
        Match m;
        m.owners = o;
        for (std::uint32_t c = 1; c <= COLUMNS; ++c)
            m.full += o[ROWS][c] != 0;
        ShowBoardTo(m, 1);
        boards.push_back(A);
        fullCounts.push_back(n_volle);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        A = boards[i];
        n_volle = fullCounts[i];
        benchmark::DoNotOptimize(Computer(level));
        i = (i + 1) % boards.size();
    }
}
BENCHMARK(BM_Computer)->DenseRange(1, 3);

// A disc falling two rows into column 3: its drawing, the erase behind it and the label drawn again,
// with the two 30 ms pauses between the rows taken off the time.
void BM_FallingDiscRow(benchmark::State& state)
{
    static const bool opened = Graph::Init(0, 0, 640, 480);
    if (!opened) {
        state.SkipWithError("no window");
        return;
    }
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = Clock::now();
        Teken(1, 3, ROWS - 1);
        const std::chrono::duration<double> spent = Clock::now() - start;
        state.SetIterationTime(spent.count() - 0.060);
    }
}
BENCHMARK(BM_FallingDiscRow)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    PrintTournament();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
