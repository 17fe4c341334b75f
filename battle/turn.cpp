/*
 * Defines a column and a row, both starting at 0.
 */
#include "battle/turn.h"
int last_cursor_col = 0;
int last_cursor_row = 0;
void run_game() {}
