#include "battle/rules.h"
void move_or_attack(int, int) {}
int contest(int, int) { return 0; }
void check_victory() {}
