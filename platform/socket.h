// TCP sockets for the network game, always non-blocking: nothing here waits unless asked to,
// and then no longer than it is told. The C library's sockets on Linux, the handheld and the
// browser (whose sockets speak WebSocket); the Windows program has none yet and says so.
#pragma once

#include <SDL.h>
#include <cstddef>
#include <string>
#include <vector>

constexpr int no_socket = -1;
// Where network games meet when no port is given.
constexpr int default_port = 27960;

// Whether this program can play over the network at all.
bool sockets_available();
// Listens on the address ("" for every address of this machine) and port, or returns no_socket
// with the reason in error.
int open_listener(const std::string& address, int port, std::string& error);
// The port a listener was given (the system's choice when it was asked for port 0).
int listener_port(int listener);
// A connection waiting on the listener, accepted and non-blocking, or no_socket when none waits.
// peer names where it came from.
int accept_peer(int listener, std::string& peer);
// Starts connecting to host:port; the connection is made when connect_result says so.
int connect_to(const std::string& host, int port, std::string& error);
enum connect_state {
    connect_waiting,
    connect_made,
    connect_failed,
};
connect_state connect_result(int socket, std::string& error);
// Two sockets joined to each other, for tests; false when the system refuses.
bool socket_pair(int sockets[2]);

// Sends what the socket takes now: the bytes sent (perhaps 0), or -1 when the connection is
// gone.
long send_some(int socket, const char* bytes, std::size_t size);
// Reads what has come, up to size bytes: the bytes read (perhaps 0), or -1 when the connection
// is closed or broken.
long receive_some(int socket, char* bytes, std::size_t size);
void close_socket(int socket);
// Waits until the socket has something to read or ms have passed.
void wait_for_socket(int socket, Uint32 ms);

// This machine's addresses as others may reach them (IPv4, loopback left out), for the panel of a
// host waiting for its guest.
std::vector<std::string> local_addresses();
