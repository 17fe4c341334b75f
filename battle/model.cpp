#include "battle/model.h"
cell board[board_cols][board_rows];
unit_stats unit_table[unit_type_count];
cell empty_cell = {0, 0, moves_empty, 0, no_unit};
SDL_Surface* terrain_map = nullptr;
int winner = no_side;
int player_is_cpu[2] = {0, 0};
int current_player = 0;
int turn_number = 1;
int units_to_move = 0;
square selection = {-1, -1};
int board_distance(int, int, int, int) { return 0; }
void setup_unit_table() {}
void clear_board() {}
int count_side_units() { return 0; }
void reset_moves() {}
bool on_board(int, int) { return false; }
bool holds_unit(int, int) { return false; }
int side_at(int, int) { return no_side; }
int terrain_at(int, int) { return -1; }
