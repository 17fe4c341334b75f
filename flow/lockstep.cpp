#include "flow/lockstep.h"

#include <algorithm>
#include <vector>

#include "battle/model.h"
#include "flow/network.h"
#include "flow/recording.h"
#include "flow/turn.h"
#include "platform/buttons.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/sources.h"
#include "platform/stop.h"

int network_side = side_dark;

namespace {

struct lockstep_state {
    source_table outer{};
    long polls = 0;
    // The polls the peer has made for certain, as its messages tell.
    long peer_polls = 0;
    bool poll_open = false;
    std::vector<SDL_Event> this_poll;
    std::size_t handed = 0;
    std::vector<button_press> own_presses;
    // The victory panel shows: from there each machine reads its own player.
    bool over = false;
    bool leaving = false;
    unsigned hatch = 0;
    std::string message;
    // Time the machine did not spend sleeping while it played the stream, which paces it.
    Uint32 skipped_ms = 0;
    long start_draws = 0;
    std::vector<checkpoint> mine;
    std::vector<checkpoint> theirs;
    std::size_t compared = 0;
};

lockstep_state lock;

void leave(const std::string& message) {
    if (lock.leaving) {
        return;
    }
    lock.leaving = true;
    lock.message = message;
    log_line("Network game: %s", message.c_str());
}

bool same(const checkpoint& a, const checkpoint& b) {
    return a.turn == b.turn && a.side == b.side && a.draws == b.draws && a.checksum == b.checksum &&
           a.polls == b.polls;
}

void compare_checkpoints() {
    while (lock.compared < std::min(lock.mine.size(), lock.theirs.size())) {
        const checkpoint& at = lock.mine[lock.compared];
        if (!same(at, lock.theirs[lock.compared])) {
            std::string parted = "The two programs' games parted at turn " +
                                 std::to_string(at.turn) + ", " + side_name(at.side) +
                                 " to move. The game is saved.";
            fail_link(parted);
            leave(parted);
            return;
        }
        ++lock.compared;
    }
}

// The peer's checkpoints taken out of the stream and compared; what every message says of the
// peer's polls noted.
void take_messages() {
    for (auto it = peer.messages.begin(); it != peer.messages.end();) {
        const message& got = *it;
        switch (got.type) {
        case message_checkpoint:
            lock.peer_polls = std::max(lock.peer_polls, got.at.polls);
            lock.theirs.push_back(got.at);
            it = peer.messages.erase(it);
            continue;
        case message_presses:
            lock.peer_polls = std::max(lock.peer_polls, got.poll + 1);
            break;
        case message_pause:
            lock.peer_polls = std::max(lock.peer_polls, got.poll + got.count);
            break;
        case message_victory:
            lock.peer_polls = std::max(lock.peer_polls, got.poll);
            break;
        default:
            break;
        }
        ++it;
    }
    compare_checkpoints();
}

// What every wake of a wait does: the link served, a second guest refused, the peer's messages
// taken in.
void serve() {
    service_link();
    serve_listener(peer.start);
    take_messages();
}

// A link gone ends the game, once what came before it is played.
void leave_when_gone() {
    if (peer.state != link_playing && !lock.over) {
        leave(peer.failure.empty() ? "The connection to the other player was lost." : peer.failure);
    }
}

void parted(const char* what) {
    std::string message = std::string("The two programs' games parted at turn ") +
                          std::to_string(turn_number) + ": " + what + ". The game is saved.";
    fail_link(message);
    leave(message);
}

// The local player's events while the other plays: the window's and the viewer's own go on to
// the game, Escape (or L and R) leaves the game, the rest wait for the player's turn.
void read_local_while_watching() {
    SDL_Event event;
    while (lock.outer.events(&event) != 0) {
        button_press press = press_of(event);
        if (press.button == no_game_button || viewers_own(press.button)) {
            lock.this_poll.push_back(event);
        } else if (press.button == game_leave && press.down) {
            close_link("The other player left the game. It is saved.");
            leave("");
        }
        if (event.type == SDL_QUIT) {
            stop_requested = 1;
        }
    }
}

void read_own_input() {
    SDL_Event event;
    while (lock.outer.events(&event) != 0) {
        button_press press = press_of(event);
        if (press.button != no_game_button && !viewers_own(press.button)) {
            lock.own_presses.push_back(press);
        }
        lock.this_poll.push_back(event);
    }
}

bool waiting_ends() {
    return lock.leaving || stop_requested != 0;
}

// The stream's presses for this poll, once the peer has passed it.
void read_stream_poll() {
    for (;;) {
        serve();
        read_local_while_watching();
        if (waiting_ends()) {
            return;
        }
        auto next = std::find_if(peer.messages.begin(), peer.messages.end(), [](const message& m) {
            return m.type == message_presses || m.type == message_pause;
        });
        if (next != peer.messages.end() && next->type == message_presses &&
            next->poll <= lock.polls) {
            if (next->poll < lock.polls) {
                parted("a press came after its poll");
                return;
            }
            for (const button_press& press : next->presses) {
                lock.this_poll.push_back(event_of(press));
            }
            peer.messages.erase(next);
            return;
        }
        if (next != peer.messages.end() && next->type == message_pause &&
            next->poll <= lock.polls) {
            parted("a pause came where this program polls");
            return;
        }
        if (lock.peer_polls > lock.polls) {
            return;
        }
        leave_when_gone();
        if (waiting_ends()) {
            return;
        }
        wait_for_peer(rest_limit_ms);
    }
}

// Leaving, the game is handed Escape held and (A) pressed and released in turn, which ends every
// wait; the peer is already told.
void hand_leaving() {
    quit_requested = 1;
    lock.this_poll.push_back(event_of({game_leave, true}));
    lock.this_poll.push_back(event_of({game_a, lock.hatch % 2 == 0}));
    ++lock.hatch;
}

void open_poll() {
    lock.this_poll.clear();
    lock.own_presses.clear();
    lock.handed = 0;
    lock.poll_open = true;
    bool own = plays_from_own_input();
    rest_on_window = own;
    if (own) {
        if (!lock.over) {
            serve();
            leave_when_gone();
        }
        read_own_input();
    } else {
        read_stream_poll();
    }
    if (lock.leaving && !lock.over) {
        hand_leaving();
    }
}

int network_events(SDL_Event* event) {
    if (!lock.poll_open) {
        open_poll();
    }
    if (lock.handed < lock.this_poll.size()) {
        *event = lock.this_poll[lock.handed++];
        return 1;
    }
    if (!lock.own_presses.empty() && !lock.over && !lock.leaving) {
        send_to_peer(message_presses, presses_body(lock.polls, lock.own_presses));
    }
    lock.poll_open = false;
    ++lock.polls;
    return 0;
}

Uint32 network_ticks() {
    return lock.outer.ticks() + lock.skipped_ms;
}

// The stream paces the machine that plays it: its rests pass at once, it waits for the stream.
void network_sleep(Uint32 ms) {
    if (plays_from_own_input()) {
        lock.outer.sleep(ms);
    } else {
        lock.skipped_ms += ms;
    }
}

// A pause's polls: the clock's on the machine that plays from its own input, the stream's on the
// other, which waits for the pause to end there.
long network_pause_polls() {
    if (plays_from_own_input()) {
        rest_on_window = true;
        return -1;
    }
    rest_on_window = false;
    for (;;) {
        serve();
        read_local_while_watching();
        if (waiting_ends()) {
            return 0;
        }
        auto next = std::find_if(peer.messages.begin(), peer.messages.end(), [](const message& m) {
            return m.type == message_pause || (m.type == message_presses && m.poll < lock.polls) ||
                   m.type == message_victory;
        });
        if (next != peer.messages.end()) {
            if (next->type != message_pause || next->poll != lock.polls) {
                parted("a pause came at another poll");
                return 0;
            }
            long count = next->count;
            peer.messages.erase(next);
            return count;
        }
        if (lock.theirs.size() > lock.mine.size()) {
            parted("the other program began a turn where this one pauses");
            return 0;
        }
        leave_when_gone();
        if (waiting_ends()) {
            return 0;
        }
        wait_for_peer(rest_limit_ms);
    }
}

void network_pause_ended(long polls) {
    if (plays_from_own_input() && !lock.over && !lock.leaving) {
        send_to_peer(message_pause, pause_body(lock.polls - polls, polls));
    }
}

void network_turn_starts() {
    if (lock.leaving) {
        return;
    }
    checkpoint at = checkpoint_now(lock.start_draws, lock.polls);
    lock.mine.push_back(at);
    send_to_peer(message_checkpoint, checkpoint_line(at));
    compare_checkpoints();
}

void network_victory_shows() {
    if (!lock.leaving) {
        send_to_peer(message_victory, victory_body(lock.polls));
    }
    lock.over = true;
}

void network_game_ends() {
    if (lock.over || lock.leaving) {
        return;
    }
    // The other player's input left the game.
    if (!plays_from_own_input() && quit_requested != 0) {
        lock.message = "The other player left the game. It is saved.";
        close_link("");
        return;
    }
    close_link(stop_requested != 0 ? "The other player closed the game. It is saved."
                                   : "The other player left the game. It is saved.");
}

constexpr game_hooks lockstep_hooks = {nullptr, network_turn_starts, nullptr, network_victory_shows,
                                       network_game_ends};

void reset_lock() {
    lock.polls = 0;
    lock.peer_polls = 0;
    lock.poll_open = false;
    lock.this_poll.clear();
    lock.handed = 0;
    lock.own_presses.clear();
    lock.over = false;
    lock.leaving = false;
    lock.hatch = 0;
    lock.message.clear();
    lock.skipped_ms = 0;
    lock.mine.clear();
    lock.theirs.clear();
    lock.compared = 0;
}

} // namespace

bool plays_from_own_input() {
    if (lock.over) {
        return true;
    }
    if (side_is_computer(current_player)) {
        return peer.host;
    }
    return current_player == network_side;
}

std::string play_network_game() {
    reset_lock();
    const game_start& start = peer.start;
    player_is_cpu[0] = start.computer[0];
    player_is_cpu[1] = start.computer[1];
    lock.outer = installed_sources;
    source_table network = lock.outer;
    network.events = network_events;
    network.ticks = network_ticks;
    network.sleep = network_sleep;
    install_sources(network);
    scripted_pause_polls = network_pause_polls;
    pause_ended = network_pause_ended;
    install_game_hooks(&lockstep_hooks);
    log_line("Network game: this program plays %s.", side_name(network_side));
    if (start.continued) {
        lock.start_draws = start.state.draws;
        continue_game(start.state);
    } else {
        restore_random(start.seed, 0);
        lock.start_draws = 0;
        run_game();
    }
    remove_game_hooks(&lockstep_hooks);
    install_sources(lock.outer);
    scripted_pause_polls = nullptr;
    pause_ended = nullptr;
    rest_on_window = true;
    close_link("");
    return lock.message;
}
