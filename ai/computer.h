// The computer player: a whole turn of one side, through the same operations a human uses.
#pragma once

#include "battle/model.h"

struct direction {
    int dx;
    int dy;
};

// Clockwise from the upper left.
constexpr direction direction_ring[8] = {
    {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0},
};

extern square ai_target;

void computer_turn();
void choose_destination();
int choose_attack_target();
int step_towards_target();
int can_enter(int col, int row);
