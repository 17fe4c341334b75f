// The life of the program: start-up, the title music, the title menu and games in turn,
// shut-down. main adds only the handheld's hand-over to its menu program.
#pragma once

constexpr const char* handheld_menu_directory = "/usr/gp2x";
constexpr const char* handheld_menu_program = "/usr/gp2x/gp2xmenu";

void run_program();
// Replaces the process with the handheld's menu program; returns only when that fails.
void hand_over_to_menu();
