// One game, from its set-up to its end.
#pragma once

extern int last_cursor_col;
extern int last_cursor_row;

void run_game();
