// The title menu: the options page until a choice is confirmed, with the credits in between.
#pragma once

// Leaves the players' choice in player_is_cpu; -1 in the Dark's entry asks to leave the program.
void run_title_menu();
