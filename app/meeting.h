// The network game asked for on the command line: the host's wait for its guest or the guest's
// joining, on their panels, then the game, then what the player must be told.
#pragma once

#include <string>

#include "battle/model.h"
#include "platform/socket.h"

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

// Meets the other program as the wish says and plays the game with it to its end; a failure,
// the other player leaving or the games parting is said on a panel. Returns with the link closed
// and nothing listening.
void play_wished_network_game(const network_wish& wish);
