/*
 * Holds the running game in globals and answers questions about it. Cells are indexed column
 * first, and the terrain lives apart, as pixel values in terrain_map. A unit's type carries two
 * facts: type / 4 is its side and type % 4 its kind. setup_unit_table has to run before new_unit
 * and reset_moves, which take their figures from unit_table.
 */
#include "battle/model.h"

#include <algorithm>

#include <cassert>
#include <cstdlib>

#include "platform/draw.h"

cell board[board_cols][board_rows];
unit_stats unit_table[unit_type_count];
cell empty_cell = {0, 0, moves_empty, 0, no_unit};
SDL_Surface* terrain_map = nullptr;
int winner = no_side;

int player_is_cpu[2] = {0, 0};
int current_player = side_dark;
int turn_number = 1;
int units_to_move = 0;
square selection = {-1, -1};

// A diagonal step counts as one: from (2, 3) to (5, 4) the distance is the larger of 3 and 1, so
// 3.
int board_distance(int c1, int r1, int c2, int r2) {
    int across = std::abs(c1 - c2);
    int down = std::abs(r1 - r2);
    return across > down ? across : down;
}

void setup_unit_table() {
    for (int kind = 0; kind < 4; ++kind) {
        unit_table[kind] = dark_unit_stats[kind];
    }
    // Entry 6 becomes a copy of entry 2 with unit_type 6, so the dark entries must be filled
    // first.
    for (int kind = 0; kind < 4; ++kind) {
        unit_table[kind + 4] = unit_table[kind];
        unit_table[kind + 4].unit_type = kind + 4;
    }
    empty_cell = {0, 0, moves_empty, 0, no_unit};
}

void clear_board() {
    for (auto& column : board) {
        for (cell& square_cell : column) {
            square_cell = empty_cell;
        }
    }
}

int count_units_of(int side) {
    int count = 0;
    for (auto& column : board) {
        for (cell& square_cell : column) {
            if (square_cell.unit_type != no_unit && square_cell.unit_type / 4 == side) {
                ++count;
            }
        }
    }
    return count;
}

int count_side_units() {
    return count_units_of(current_player);
}

// Refills the units of both sides and leaves units_to_move alone.
void reset_moves() {
    for (auto& column : board) {
        for (cell& square_cell : column) {
            if (square_cell.unit_type != no_unit) {
                square_cell.moves_left = unit_table[square_cell.unit_type].movement;
            }
        }
    }
}

cell new_unit(int unit_type) {
    const unit_stats& stats = unit_table[unit_type];
    return {stats.attack, stats.defence, stats.movement, stats.attack_range, stats.unit_type};
}

bool side_is_computer(int side) {
    return player_is_cpu[side] == 1;
}

// Both ends are inclusive and cut to the board: reach 1 from (0, 0) gives columns 0 to 1 and rows
// 0 to 1.
board_range squares_within(int col, int row, int reach) {
    return {std::max(col - reach, 0), std::min(col + reach, board_cols - 1),
            std::max(row - reach, 0), std::min(row + reach, board_rows - 1)};
}

bool on_board(int col, int row) {
    return col >= 0 && col < board_cols && row >= 0 && row < board_rows;
}

bool holds_unit(int col, int row) {
    return on_board(col, row) && board[col][row].unit_type != no_unit;
}

int side_at(int col, int row) {
    if (!holds_unit(col, row)) {
        return no_side;
    }
    return board[col][row].unit_type / 4;
}

int terrain_at(int col, int row) {
    if (!on_board(col, row)) {
        return -1;
    }
    return static_cast<int>(read_pixel(terrain_map, col, row));
}

bool is_enemy_of(int col, int row, int side) {
    int other = side_at(col, row);
    return other != no_side && other != side;
}

bool has_selection() {
    return selection.col != -1;
}

void clear_selection() {
    selection.col = -1;
}

// The assert vanishes in a build with NDEBUG, so callers must make sure of has_selection first.
cell& selected_cell() {
    assert(has_selection() && on_board(selection.col, selection.row));
    return board[selection.col][selection.row];
}
