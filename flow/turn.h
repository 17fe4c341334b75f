// One game, from its set-up to its end.
#pragma once

#include "battle/game_text.h"

extern int last_cursor_col;
extern int last_cursor_row;

void run_game();
// A saved game, from where it stood, to its end.
void continue_game(const game_state& state);

// The steps of run_game, which the benchmarks time as the game runs them.
// A new game: logged, the battle music on, a new battlefield drawn, the Dark to move on turn 1.
void set_up_game();
struct turn_end {
    bool turn_over;
    bool game_over;
};
// One pass: input, the computer's whole turn or the human's one action, redraw, present.
turn_end play_pass();
// A saved game put back and drawn: the board, the turn, the selection's threats, its music.
void set_up_saved_game(const game_state& state);
// The same without its line in the log.
void put_back_game(const game_state& state);
// A recorded game watched from its start state (flow/watch.h): put back, drawn and played. It
// begins no game for the hooks (flow/hooks.h), so nothing starts to save or record it.
void play_recorded_game(const game_state& state);
// The other side to move; after the Light, the next turn with every unit's moves back.
void pass_turn();
