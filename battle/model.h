// The battlefield: the board of unit records, the unit types, the terrain, the turn state.
#pragma once

#include <SDL.h>
#include <cstdint>

#include "platform/draw.h"

constexpr int unit_type_count = 8;
constexpr int no_unit = -1;
constexpr int no_side = -1;

// Terrain codes; the tile of a terrain is its code.
constexpr int terrain_plain = 8;
constexpr int terrain_grasslands = 9;
constexpr int terrain_forest = 10;
constexpr int terrain_water = 11;
constexpr int terrain_rock = 12;
constexpr int terrain_neutral_castle = 13;
constexpr int terrain_dark_castle = 14;
constexpr int terrain_light_castle = 15;

constexpr int side_dark = 0;
constexpr int side_light = 1;
// A side as the panels, the log and the tools name it.
constexpr const char* side_name(int side) {
    return side == side_dark ? "the Dark" : "the Light";
}

// moves_left of a unit whose move is over, and of an empty square.
constexpr int move_over = -1;
constexpr int moves_empty = -2;

struct cell {
    int32_t attack;
    int32_t defence;
    int32_t moves_left;
    int32_t attack_range;
    int32_t unit_type;
};

struct unit_stats {
    int32_t attack;
    int32_t defence;
    int32_t movement;
    int32_t attack_range;
    int32_t unit_type;
};

// A board square; col -1 means none.
struct square {
    int col;
    int row;
};

// The Dark's four kinds; the Light's equal them but for the type.
constexpr unit_stats dark_unit_stats[4] = {
    {1, 2, 2, 1, 0}, // Soldier
    {2, 2, 1, 1, 1}, // Knight
    {2, 1, 1, 3, 2}, // Archer
    {3, 2, 1, 3, 3}, // Mage
};

constexpr const char* unit_names[unit_type_count] = {
    "Dark Soldier",  "Dark Knight",  "Dark Archer",  "Dark Mage",
    "Light Soldier", "Light Knight", "Light Archer", "Light Mage",
};

extern cell board[board_cols][board_rows];
extern unit_stats unit_table[unit_type_count];
extern cell empty_cell;
// 20 x 12, 16-bit; the raw pixel at (col, row) is that square's terrain code.
extern SDL_Surface* terrain_map;
extern int winner;

extern int player_is_cpu[2];
extern int current_player;
extern int turn_number;
extern int units_to_move;
// The selected unit's square; its col is -1 while no unit is selected.
extern square selection;

int board_distance(int c1, int r1, int c2, int r2);
void setup_unit_table();
void clear_board();
// Units of one side on the board, whatever their moves_left.
int count_units_of(int side);
int count_side_units();
void reset_moves();
// A unit of the given type as it starts: its unit_table entry copied whole into a cell.
cell new_unit(int unit_type);

// Whether the computer plays a side (in a game each entry of player_is_cpu is 0 or 1).
bool side_is_computer(int side);

// The squares within reach of a square, rows and columns clamped to the board; scans go row by
// row, each row from its first column to its last.
struct board_range {
    int first_col;
    int last_col;
    int first_row;
    int last_row;
};
board_range squares_within(int col, int row, int reach);

// Small readers shared by the rules.
bool on_board(int col, int row);
bool holds_unit(int col, int row);
// The side of the unit on a square, or no_side for an empty one.
int side_at(int col, int row);
// The terrain code of a square, -1 off the board.
int terrain_at(int col, int row);
// Whether the square holds a unit that is not of the given side.
bool is_enemy_of(int col, int row, int side);

bool has_selection();
// Only the col is reset; the row keeps its last value.
void clear_selection();
// The selected unit's cell. There must be a selection: the test build stops on the assertion.
cell& selected_cell();
