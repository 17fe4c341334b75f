#include "ai/computer.h"
square ai_target = {-1, -1};
void computer_turn() {}
void choose_destination() {}
int choose_attack_target() { return 0; }
int step_towards_target() { return 0; }
int can_enter(int, int) { return 0; }
