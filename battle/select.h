// Selecting a unit of the side to move and showing the enemies it can reach.
#pragma once

void select_unit(int col, int row);
int show_threats();
void deselect_unit();
