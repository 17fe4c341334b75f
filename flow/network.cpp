/*
 * Runs the connection of a two-player game over one socket, with its state in the global peer.
 * Incoming bytes gather in a buffer, are cut into checked frames, and are either acted on at once
 * (handshake, heartbeat, goodbye) or queued for the game to take. Outgoing frames join one string
 * that is sent as far as the socket allows. Many steps can end the link, so callers test the state
 * again before going on. open_link comes first, then service_link at every wake; a host's listener
 * lives apart from peer and stays open when a link ends.
 */
#include "flow/network.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/sources.h"
#include "platform/log.h"
#include "platform/socket.h"
#include "platform/window_wait.h"

network_clock_fn network_clock = SDL_GetTicks;
// Replaced whole by open_link. Until then the failure and the messages already queued stay
// readable, even after the link has ended.
network_link peer;
int host_listener = no_socket;

namespace {

// The most bytes read at one service: a flood cannot keep the game from its own work.
constexpr std::size_t read_chunk = 8192;
// Four reads of 8192 bytes make at most 32768 bytes a service; the rest stays in the socket for
// the next one.
constexpr int reads_per_service = 4;

// Sends from the front of the queue until it is empty or the socket takes nothing (0). A partial
// send leaves the remainder in order, and last_sent moves only when bytes went out.
void flush() {
    while (!peer.unsent.empty()) {
        long sent = send_some(peer.socket, peer.unsent.data(), peer.unsent.size());
        if (sent < 0) {
            peer.unsent.clear();
            fail_link("The connection to the other player was lost.");
            return;
        }
        if (sent == 0) {
            return;
        }
        peer.unsent.erase(0, static_cast<std::size_t>(sent));
        peer.last_sent = network_clock();
    }
}

// Both sides say hello, but only the host answers with the start. The guest stays in link_meeting
// until that start arrives.
void heard_hello(const message& got) {
    if (peer.hello_heard) {
        fail_link("The other program said hello twice.");
        return;
    }
    peer.hello_heard = true;
    std::string difference = hello_difference(this_program(), got.who);
    if (!difference.empty()) {
        fail_link(difference);
        return;
    }
    if (peer.host) {
        send_to_peer(message_start, start_body(peer.start));
        peer.state = link_playing;
    }
}

void heard_start(const message& got) {
    // A start is taken once, by a guest, after the host's hello; a second one finds link_playing
    // and ends the link.
    if (peer.host || !peer.hello_heard || peer.state != link_meeting) {
        fail_link("The other program started a game out of turn.");
        return;
    }
    peer.start = got.start;
    peer.state = link_playing;
}

void heard(const message& got) {
    switch (got.type) {
    case message_hello:
        heard_hello(got);
        return;
    case message_start:
        heard_start(got);
        return;
    case message_refuse:
        fail_link("The other program refused: " + got.text);
        return;
    case message_bye:
        fail_link(got.text.empty() ? "The other player left." : got.text);
        return;
    case message_heartbeat:
        return;
    default:
        break;
    }
    if (peer.state != link_playing) {
        fail_link("The other program sent a game's message before the handshake.");
        return;
    }
    if (peer.messages.size() >= unread_limit) {
        fail_link("The other program sent more than a game needs.");
        return;
    }
    peer.messages.push_back(got);
}

// Frames out of what came, each read and checked, until a whole frame no longer waits.
void take_frames() {
    // Counts the bytes of finished frames, so that the buffer is cut once after the loop and not
    // shifted for each frame.
    std::size_t at = 0;
    while (peer.state == link_meeting || peer.state == link_playing) {
        frame got{};
        std::size_t used = 0;
        std::string error;
        frame_result result =
            read_frame(peer.received.data() + at, peer.received.size() - at, got, used, error);
        if (result == frame_partial) {
            break;
        }
        message read;
        if (result == frame_bad || !read_message(got, read, error)) {
            fail_link("The other program sent " + error + ".");
            break;
        }
        at += used;
        // Only a whole, valid frame counts as hearing the peer: pieces of a frame that never
        // completes do not put off the silence limit.
        peer.last_heard = network_clock();
        heard(read);
    }
    peer.received.erase(0, at);
}

void receive() {
    char bytes[read_chunk];
    for (int i = 0; i < reads_per_service; ++i) {
        long got = receive_some(peer.socket, bytes, sizeof bytes);
        if (got < 0) {
            fail_link(peer.state == link_playing
                          ? "The other player's program closed the connection."
                          : "The other program closed the connection.");
            return;
        }
        if (got == 0) {
            return;
        }
        peer.received.append(bytes, static_cast<std::size_t>(got));
        take_frames();
        // take_frames may have ended the link and closed the socket, which must not be read again.
        if (peer.state != link_meeting && peer.state != link_playing) {
            return;
        }
    }
}

void check_time() {
    // Unsigned subtraction survives the clock's wrap: opened at 4294967000 and now at 500 gives
    // 796 ms.
    Uint32 now = network_clock();
    if (peer.state == link_meeting && now - peer.opened > handshake_limit_ms) {
        fail_link("The other program did not finish the handshake within 10 seconds.");
        return;
    }
    if (now - peer.last_heard > silence_limit_ms) {
        fail_link("Nothing was heard from the other player for 30 seconds.");
        return;
    }
    if (now - peer.last_sent >= heartbeat_ms) {
        send_to_peer(message_heartbeat, "");
    }
}

// A line for the other player, within what a bye or a refusal may hold.
std::string said_line(const std::string& text) {
    return text.substr(0, said_limit) + "\n";
}

bool linked() {
    return peer.state == link_meeting || peer.state == link_playing;
}

} // namespace

void open_link(int socket, bool host, const game_start& start) {
    // Must come before the reset, which would forget the old socket while it is still open. The
    // empty text sends no bye.
    close_link("");
    peer = network_link{};
    peer.socket = socket;
    peer.host = host;
    peer.state = link_meeting;
    peer.start = start;
    peer.opened = network_clock();
    peer.last_heard = peer.opened;
    peer.last_sent = peer.opened;
    wait_socket = socket;
    send_to_peer(message_hello, hello_body(this_program()));
}

void service_link() {
    if (!linked()) {
        return;
    }
    flush();
    // Receiving precedes the time limits: after 40 seconds without a service, frames waiting in
    // the socket renew last_heard before the silence is judged.
    if (linked()) {
        receive();
    }
    if (linked()) {
        check_time();
    }
    if (linked()) {
        flush();
    }
}

void send_to_peer(int type, const std::string& body) {
    if (!linked()) {
        return;
    }
    // Tested before adding, so one frame can carry the queue past 65536 bytes; a later call ends
    // the link if it is still over.
    if (peer.unsent.size() > unsent_limit) {
        fail_link("The other program reads nothing of what it is sent.");
        return;
    }
    peer.unsent += frame_bytes(type, body);
    flush();
}

void fail_link(const std::string& reason) {
    // The first reason stands: once the link has ended, later calls change nothing.
    if (!linked()) {
        return;
    }
    log_line("Network game: %s", reason.c_str());
    peer.failure = reason;
    // Said once, as far as the socket takes it now: a peer that reads nothing gets nothing more.
    std::string bye = frame_bytes(message_bye, said_line(reason));
    // Goes straight to the socket: send_to_peer would flush, and a failing flush would call this
    // function again while the state still counts as linked.
    send_some(peer.socket, bye.data(), bye.size());
    close_socket(peer.socket);
    peer.socket = no_socket;
    // A host waits for the next guest as it waits for a key.
    wait_socket = host_listener;
    peer.state = link_failed;
}

void close_link(const std::string& bye) {
    if (linked()) {
        if (!bye.empty()) {
            // The bye queues behind what is unsent and gets one flush; what the socket does not
            // take then is dropped.
            send_to_peer(message_bye, said_line(bye));
        }
        close_socket(peer.socket);
    }
    peer.socket = no_socket;
    // A host waits for the next guest as it waits for a key.
    wait_socket = host_listener;
    // A failed link stays link_failed, so closing does not hide that it failed.
    if (peer.state != link_failed) {
        peer.state = link_closed;
    }
}

bool start_hosting(const std::string& address, int port, std::string& error) {
    host_listener = open_listener(address, port, error);
    // With a link up, the wait stays on its socket; fail_link and close_link turn it to the
    // listener later.
    if (peer.socket == no_socket) {
        wait_socket = host_listener;
    }
    return host_listener != no_socket;
}

void serve_listener(const game_start& start) {
    if (host_listener == no_socket) {
        return;
    }
    // One guest at a time meets the host; the next waits its turn in the system's queue.
    if (peer.state == link_meeting) {
        return;
    }
    std::string from;
    int socket = accept_peer(host_listener, from);
    while (socket != no_socket) {
        // During a game this loop refuses every waiting connection without touching peer;
        // otherwise it takes the first one and returns.
        if (peer.state == link_playing) {
            log_line("Network game: a connection from %s refused, a game is on.", from.c_str());
            std::string refusal =
                frame_bytes(message_refuse, said_line("A game is on already with another player."));
            send_some(socket, refusal.data(), refusal.size());
            close_socket(socket);
        } else {
            // Logged now, because open_link wipes peer.failure.
            if (peer.state == link_failed) {
                log_line("Network game: the waiting goes on after %s", peer.failure.c_str());
            }
            log_line("Network game: a connection from %s.", from.c_str());
            open_link(socket, true, start);
            return;
        }
        socket = accept_peer(host_listener, from);
    }
}

// Ends only the listening: a link that is up keeps its socket and its place in wait_socket.
void stop_hosting() {
    if (wait_socket == host_listener) {
        wait_socket = -1;
    }
    close_socket(host_listener);
    host_listener = no_socket;
}

void wait_for_peer(Uint32 ms) {
    // The handheld's joystick is read by polling: the wait is cut to the local rest.
    Uint32 rest = joystick == nullptr ? ms : std::min(ms, poll_rest_ms);
    if (joystick == nullptr && wait_for_window_input(ms)) {
        return;
    }
    if (peer.socket != no_socket) {
        wait_for_socket(peer.socket, rest);
    } else if (host_listener != no_socket) {
        wait_for_socket(host_listener, rest);
    } else {
        installed_sources.sleep(rest);
    }
}

// The listener is served first, so a new guest is serviced in the same round. A guest calls
// open_link beforehand; its start argument goes unused, as nothing listens. give_up may be null,
// and is asked before each wait, the first included.
bool meet_peer(const game_start& start, bool (*give_up)()) {
    for (;;) {
        serve_listener(start);
        service_link();
        if (peer.state == link_playing) {
            return true;
        }
        if (peer.state == link_failed && host_listener == no_socket) {
            return false;
        }
        if (give_up != nullptr && give_up()) {
            return false;
        }
        wait_for_peer(rest_limit_ms);
    }
}
