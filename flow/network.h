// The connection of a network game: one peer at a time, met by a handshake, kept by heartbeats,
// read and written without ever blocking the game. Every message is read and checked by
// flow/message.h before it is used; a peer that breaks the rules is told why, if it can still
// hear, and dropped.
#pragma once

#include <deque>
#include <string>

#include "flow/message.h"
#include "platform/socket.h"

// The handshake must be over this long after the connection is made, and a peer silent this
// long is gone; a program sends a heartbeat when it has said nothing for heartbeat_ms.
constexpr Uint32 handshake_limit_ms = 10000;
constexpr Uint32 silence_limit_ms = 30000;
constexpr Uint32 heartbeat_ms = 5000;
// The most bytes waiting to go out: a peer that reads nothing is dropped beyond it.
constexpr std::size_t unsent_limit = 64 * 1024;
// The most messages read and not yet used: a peer that floods is dropped beyond it.
constexpr std::size_t unread_limit = 4096;

// The clock the limits are measured by, in milliseconds (SDL's ticks; a test's own).
using network_clock_fn = Uint32 (*)();
extern network_clock_fn network_clock;

// Where the meeting stands.
enum link_state {
    link_closed,
    // Connected, the handshake not over.
    link_meeting,
    // The handshake is over and the game's start is known.
    link_playing,
    // The connection is gone; link_failure says why.
    link_failed,
};

struct network_link {
    int socket = no_socket;
    bool host = false;
    link_state state = link_closed;
    std::string received;
    std::string unsent;
    Uint32 opened = 0;
    Uint32 last_heard = 0;
    Uint32 last_sent = 0;
    bool hello_heard = false;
    // What ended the link, for the player.
    std::string failure;
    // The game's messages, in their order (never a hello, a heartbeat or the start).
    std::deque<message> messages;
    // The game the host starts, sent once the guest's hello is heard; the guest's once read.
    game_start start{};
};
extern network_link peer;

// Takes over a connected socket: the hello goes out. The host sends start once the guest is met.
void open_link(int socket, bool host, const game_start& start);
// Sends, reads, checks the limits: what a wait does every time it wakes. Does nothing unless the
// link is meeting or playing.
void service_link();
// Queues a message for the peer (sent by service_link and at once when the socket takes it).
void send_to_peer(int type, const std::string& body);
// Ends the link: the reason goes to the peer, if it can still hear, and to the player.
void fail_link(const std::string& reason);
// Closes the socket, the reason sent first when given; the link is closed.
void close_link(const std::string& bye);

// --- The host's wait ----------------------------------------------------------------------

// Listens for the guest on the address ("" for all of this machine's) and port.
bool start_hosting(const std::string& address, int port, std::string& error);
extern int host_listener;
// Takes a connection from the listener when there is none or a candidate failed its handshake
// (logged, and the wait goes on); refuses every other connection while a game is on.
void serve_listener(const game_start& start);
void stop_hosting();

// Waits for the link or the window, at most ms.
void wait_for_peer(Uint32 ms);

// Serves the link, and the listener while hosting, until the handshake is over and the game's
// start known (true), or until the link fails where nothing listens, or give_up() holds after a
// wake (false). A host goes on waiting after a candidate fails.
bool meet_peer(const game_start& start, bool (*give_up)());
