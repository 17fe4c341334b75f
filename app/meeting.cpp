#include "app/meeting.h"

#include "flow/lockstep.h"
#include "flow/network.h"
#include "flow/saving.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/socket.h"
#include "platform/stop.h"
#include "platform/window_wait.h"
#include "screens/meeting.h"
#include "screens/watching.h"

network_wish network_at_start;

namespace {

// Escape, a closed window or a stop ends a wait for the other program.
bool player_leaves() {
    poll_input();
    return quit_requested != 0 || stop_requested != 0;
}

std::string address_of(const network_wish& wish) {
    return wish.address + ":" + std::to_string(wish.port);
}

// The guest's connection, made within the handshake's limit, or no_socket with what to say
// ("" when the player left).
int reach_host(const network_wish& wish, std::string& said) {
    std::string error;
    int socket = connect_to(wish.address, wish.port, error);
    Uint32 began = network_clock();
    connect_state state = socket == no_socket ? connect_failed : connect_waiting;
    wait_socket = socket;
    while (state == connect_waiting && !player_leaves()) {
        if (network_clock() - began > handshake_limit_ms) {
            error = "no answer within 10 seconds";
            state = connect_failed;
            break;
        }
        wait_for_peer(rest_limit_ms);
        state = connect_result(socket, error);
    }
    wait_socket = -1;
    if (state == connect_made) {
        return socket;
    }
    close_socket(socket);
    if (state == connect_failed) {
        said = "Cannot join " + address_of(wish) + ": " + error + ".";
        log_line("Network game: %s", said.c_str());
    }
    return no_socket;
}

// The game the host offers: a new one from a fresh seed, or the saved game (a network game's or
// any other) that the player chose to continue; asked before anything listens, so that no guest
// waits on the panel.
game_start hosted_game(const network_wish& wish) {
    seed_random();
    game_start start{random_seed, wish.host_side, {0, 0}, false, {}};
    if (saving_enabled && choose_saved_game(start.state)) {
        start.continued = true;
        start.computer[0] = start.state.player_is_cpu[0];
        start.computer[1] = start.state.player_is_cpu[1];
    }
    return start;
}

// Meets the other program and plays; what the player must be told.
std::string meet_and_play(const network_wish& wish) {
    if (!sockets_available()) {
        return "This program cannot play over the network.";
    }
    bool host = wish.role == network_host;
    game_start start{};
    std::string error;
    if (host) {
        start = hosted_game(wish);
        if (stop_requested != 0) {
            return "";
        }
        if (!start_hosting("", wish.port, error)) {
            std::string said = "Cannot wait for the other player on port " +
                               std::to_string(wish.port) + ": " + error + ".";
            log_line("Network game: %s", said.c_str());
            return said;
        }
        int port = listener_port(host_listener);
        log_line("Network game: waiting for the other player on port %d.", port);
        show_meeting_panel(waiting_lines(local_addresses(), port));
    } else {
        log_line("Network game: joining %s.", address_of(wish).c_str());
        show_meeting_panel(joining_lines(wish.address, wish.port));
        int socket = reach_host(wish, error);
        if (socket == no_socket) {
            return error;
        }
        open_link(socket, false, start);
    }
    if (!meet_peer(start, player_leaves)) {
        // Leaving is the player's own doing; a host's failed candidates were only logged.
        bool left = quit_requested != 0 || stop_requested != 0;
        return left ? "" : peer.failure;
    }
    network_side = host ? peer.start.host_side : 1 - peer.start.host_side;
    halt_tune();
    return play_network_game();
}

} // namespace

void play_wished_network_game(const network_wish& wish) {
    std::string said = meet_and_play(wish);
    close_link("");
    stop_hosting();
    show_watch_message(said);
}
