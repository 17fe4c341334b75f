// The life of the program: start-up, the title music, the title menu and games in turn,
// shut-down. main adds only the handheld's hand-over to its menu program.
#pragma once

constexpr const char* handheld_menu_directory = "/usr/gp2x";
constexpr const char* handheld_menu_program = "/usr/gp2x/gp2xmenu";

#include <string>

#include "battle/model.h"
#include "platform/socket.h"

// Where the programs record their games, beside the log.
constexpr const char* recordings_folder_name = "recordings";
// A recording to watch once start-up is done, before the title page (--watch, or a file
// dropped onto the program); empty for none.
extern std::string watch_at_start;

// A network game asked for on the command line (--host, --join, --side): instead of the title
// page, the program waits for its guest or joins its host, and the two play.
enum network_role {
    network_none,
    network_host,
    network_join,
};
struct network_wish {
    int role = network_none;
    // The host to join: an IPv4 address or a host name.
    std::string address;
    int port = default_port;
    // The side the host plays; the guest plays the other.
    int host_side = side_dark;
};
extern network_wish network_at_start;

void run_program();
// Replaces the process with the handheld's menu program; returns only when that fails.
void hand_over_to_menu();
