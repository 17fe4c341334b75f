// The title menu: the options page until a choice is confirmed, with the credits in between.
#pragma once

// What the title menu leaves in the Dark's entry of player_is_cpu besides who plays it: leave
// the program, or watch the last recording (the end button, Tab or Select, when there is one).
constexpr int choice_leave = -1;
constexpr int choice_watch = -2;

// Leaves the players' choice in player_is_cpu.
void run_title_menu();
