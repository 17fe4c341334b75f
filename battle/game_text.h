// A whole game's state, and its text: the board, the armies, the castles, whose turn it is, the
// units still to move, the selection, the cursor, the battle music's mood and where the random
// generator stands. A saved game is this text; so is the start of anything that must continue a
// game exactly.
#pragma once

#include <cstddef>
#include <string>

#include "battle/model.h"

// The first line of the text: its name and version. A text of another version is refused.
constexpr const char* game_text_name = "corvanth-game";
constexpr int game_text_version = 1;
// No valid text comes near this; a reader stops there.
constexpr std::size_t game_text_limit = 4096;
// A generous bound on the draws of one run: a game makes a few thousand, so this is some two
// thousand games without a restart. The position is put back at once, however many draws it
// counts (restore_random jumps there; it does not draw).
constexpr long game_draws_limit = 10000000;
// A bound on the turn number that no played game reaches.
constexpr int game_turn_limit = 1000000;

// Where in a side's turn the game stands: before its banner, or among the passes after it.
constexpr int phase_banner = 0;
constexpr int phase_passes = 1;

struct game_state {
    // The terrain code of every square, and its unit's type (no_unit for none) and moves_left.
    // The other fields of a unit come from its type.
    int terrain[board_cols][board_rows];
    int unit_type[board_cols][board_rows];
    int moves_left[board_cols][board_rows];
    int player_is_cpu[2];
    int current_player;
    int turn_number;
    int units_to_move;
    int phase;
    square selection;
    int cursor_col;
    int cursor_row;
    int music_mood;
    // The generator's name (random_generator of the program that made it), its seed and the
    // draws made since it was seeded.
    std::string generator;
    unsigned seed;
    long draws;
};

// The game as it stands in the globals.
game_state capture_game(int phase);
// Puts the game back into the globals: board, terrain, turn state, selection, cursor, the mood's
// value (the tune is the caller's), winner undecided. The generator's position comes back when
// the state was made by this program's generator; otherwise the generator is seeded afresh
// through seed_random, and the result is false.
bool restore_game(const game_state& state);

std::string encode_game(const game_state& state);
// Reads a text of encode_game, checked against its checksum and the rules. On a refusal, state
// is left undefined and error says why, in words fit for a player (a short line).
bool decode_game(const std::string& text, game_state& state, std::string& error);

// Whether two states are the same game; the cursor alone makes no difference.
bool same_game(const game_state& a, const game_state& b);
