// What a selected unit does to a target square: step, clear a forest or attack.
#pragma once

void move_or_attack(int col, int row);
int contest(int a, int b);
void check_victory();
