#pragma once
// Boards for tests, written as six rows of seven cells with the top row first:
// '.' empty, 'H' the human (player 2), 'M' the computer, 'P' player 1.
#include "discdrop/discdrop.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Boards {

using Rows = std::array<std::string_view, discdrop::ROWS>;

inline std::uint32_t CellValue(char c)
{
    switch (c) {
    case 'H':
        return discdrop::PLAYER_TWO;
    case 'M':
        return discdrop::COMPUTER;
    case 'P':
        return discdrop::PLAYER_ONE;
    default:
        return discdrop::EMPTY;
    }
}

// Puts the rows on the board, border empty, and counts the full columns as the moves would have.
inline void Set(const Rows& rows)
{
    discdrop::Initialisatie();
    for (std::uint32_t i = 0; i < discdrop::ROWS; ++i) {
        const std::uint32_t row = discdrop::ROWS - i;
        for (std::uint32_t column = 1; column <= discdrop::COLUMNS; ++column)
            discdrop::A[row][column] = CellValue(rows[i][column - 1]);
    }
    for (std::uint32_t column = 1; column <= discdrop::COLUMNS; ++column) {
        if (discdrop::A[discdrop::ROWS][column] != discdrop::EMPTY)
            ++discdrop::n_volle;
    }
}

// The board as rows, top first, for failure messages.
inline std::string Show()
{
    std::string text;
    for (std::uint32_t row = discdrop::ROWS; row >= 1; --row) {
        for (std::uint32_t column = 1; column <= discdrop::COLUMNS; ++column) {
            const std::uint32_t v = discdrop::A[row][column];
            text += v == discdrop::PLAYER_TWO   ? 'H'
                    : v == discdrop::COMPUTER   ? 'M'
                    : v == discdrop::PLAYER_ONE ? 'P'
                                                : '.';
        }
        text += '\n';
    }
    return text;
}

} // namespace Boards
