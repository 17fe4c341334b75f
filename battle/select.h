// Selecting a unit of the side to move, showing the enemies it can reach, and ending its move.
#pragma once

void select_unit(int col, int row);
int show_threats();
// Redraws the board while the unit is still selected, then forgets the selection.
void deselect_unit();
// The unit on the square can do nothing more this turn, and one unit fewer is left to move.
void spend_move(int col, int row);
// The whole end of a unit's move: spend_move, then deselect_unit.
void end_move(int col, int row);
