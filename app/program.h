// The life of the program: start-up, the title music, the title menu and games in turn,
// shut-down. main adds only the handheld's hand-over to its menu program.
#pragma once

constexpr const char* handheld_menu_directory = "/usr/gp2x";
constexpr const char* handheld_menu_program = "/usr/gp2x/gp2xmenu";

#include <string>

// Where the programs record their games, beside the log.
constexpr const char* recordings_folder_name = "recordings";
// A recording to watch once start-up is done, before the title page (--watch, or a file
// dropped onto the program); empty for none.
extern std::string watch_at_start;

void run_program();
// Replaces the process with the handheld's menu program; returns only when that fails.
void hand_over_to_menu();
