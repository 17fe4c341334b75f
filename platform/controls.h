// The controls file: the player's own keys and joystick buttons for the game's buttons, one
// "action = key-or-button" a line, read from the program's folder at start-up. A bad line is
// named in the log and left out; the rest still applies; no file is no change.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/buttons.h"

constexpr const char* controls_file = "controls.txt";
// The longest controls file read; a longer one is refused whole, with a message.
constexpr std::size_t controls_size_limit = 16384;
// The most rows a file gives, and the most of its bad lines the log names.
constexpr std::size_t controls_rows_limit = 64;
constexpr std::size_t controls_messages_limit = 20;
// How much of a bad line its message shows.
constexpr std::size_t controls_shown_limit = 40;

struct controls_reading {
    std::vector<button_row> rows;
    std::vector<std::string> messages;
};

// The rows a controls file's text gives, a joystick button's for the device pad, and a message
// for each bad line (its number and its text, bounded and printable). A key or button named
// twice keeps the later line.
controls_reading read_controls(const std::string& text, button_device pad);

// Reads the file at path into player_rows for the joystick open (joystick_device) and logs its
// messages; a missing file leaves player_rows empty and logs nothing.
void load_controls(const std::string& path);
