/*
 * Wraps the system's sockets as plain descriptors in non-blocking mode. A host calls open_listener
 * and then accept_peer until a peer appears; a guest calls connect_to and then connect_result
 * until it stops answering connect_waiting. Both sides then use send_some and receive_some, where
 * 0 means try again later and -1 means the connection is over, and end with close_socket. No state
 * is kept between calls, so the caller owns each descriptor it receives. On Windows the same
 * functions only refuse.
 */
#include "platform/socket.h"

#include <cstdint>
#include <cstring>

#if !defined(_WIN32)
#define CORVANTH_SOCKETS 1
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#if !defined(__EMSCRIPTEN__)
#include <ifaddrs.h>
#endif
#endif

#if defined(CORVANTH_SOCKETS)

namespace {

// F_SETFL replaces the whole set of flags, so the present ones are read first and kept.
bool make_non_blocking(int socket) {
    int flags = fcntl(socket, F_GETFL, 0);
    return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

// A button press goes out at once, not after Nagle's wait for more to send.
void send_at_once(int socket) {
    int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

std::string address_text(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

} // namespace

bool sockets_available() {
    return true;
}

int open_listener(const std::string& address, int port, std::string& error) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    where.sin_addr.s_addr = htonl(INADDR_ANY);
    // inet_pton reads only dotted numbers, so a host name is refused here, while connect_to looks
    // names up. An empty address keeps INADDR_ANY from above.
    if (!address.empty() && inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
        error = "not an address: " + address;
        return no_socket;
    }
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) {
        error = std::strerror(errno);
        return no_socket;
    }
    int on = 1;
    // Has to come before bind: it lets a restarted host take its port again while connections of
    // the last run still linger in the system.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        listen(listener, 4) != 0 || !make_non_blocking(listener)) {
        // The reason is taken before close, which may change errno.
        error = std::strerror(errno);
        close(listener);
        return no_socket;
    }
    return listener;
}

// The number is in network byte order until ntohs turns it round; 0 stands for a failed query.
int listener_port(int listener) {
    sockaddr_in where{};
    socklen_t size = sizeof where;
    if (getsockname(listener, reinterpret_cast<sockaddr*>(&where), &size) != 0) {
        return 0;
    }
    return ntohs(where.sin_port);
}

int accept_peer(int listener, std::string& peer) {
    sockaddr_in from{};
    socklen_t size = sizeof from;
    int socket = accept(listener, reinterpret_cast<sockaddr*>(&from), &size);
    // With a non-blocking listener an empty queue is a failure too, so no_socket does not tell
    // "nobody yet" from a real error. peer is written only on success.
    if (socket < 0) {
        return no_socket;
    }
    // On Linux an accepted socket does not inherit O_NONBLOCK from its listener, so it is set
    // again.
    if (!make_non_blocking(socket)) {
        close(socket);
        return no_socket;
    }
    send_at_once(socket);
    peer = address_text(from) + ":" + std::to_string(ntohs(from.sin_port));
    return socket;
}

int connect_to(const std::string& host, int port, std::string& error) {
    addrinfo wanted{};
    wanted.ai_family = AF_INET;
    wanted.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &wanted, &found) != 0 ||
        found == nullptr) {
        error = "cannot find the address " + host;
        return no_socket;
    }
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0 || !make_non_blocking(socket)) {
        error = std::strerror(errno);
        freeaddrinfo(found);
        if (socket >= 0) {
            close(socket);
        }
        return no_socket;
    }
    send_at_once(socket);
    // As the socket is already non-blocking, connect usually returns -1 with EINPROGRESS while the
    // attempt goes on. A returned socket is therefore no proof of a connection.
    int made = connect(socket, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    if (made != 0 && errno != EINPROGRESS) {
        error = std::strerror(errno);
        close(socket);
        return no_socket;
    }
    return socket;
}

connect_state connect_result(int socket, std::string& error) {
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(socket, &writable);
    timeval now{0, 0};
    // A connecting socket turns writable when the attempt ends, well or badly; the zero time limit
    // makes this a look, not a wait.
    if (select(socket + 1, nullptr, &writable, nullptr, &now) <= 0) {
        return connect_waiting;
    }
    int failure = 0;
    socklen_t size = sizeof failure;
    // SO_ERROR tells the two endings apart. Reading it also clears it, so the caller should act on
    // the first connect_failed and not ask again.
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &size) != 0 || failure != 0) {
        error = std::strerror(failure != 0 ? failure : errno);
        return connect_failed;
    }
    return connect_made;
}

bool socket_pair(int sockets[2]) {
    // A local pair needs neither port nor network, yet works with send_some and receive_some like
    // a TCP connection.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) {
        return false;
    }
    return make_non_blocking(sockets[0]) && make_non_blocking(sockets[1]);
}

long send_some(int socket, const char* bytes, std::size_t size) {
    // A peer gone while we write must not end the program through SIGPIPE.
#if defined(MSG_NOSIGNAL)
    long sent = send(socket, bytes, size, MSG_NOSIGNAL);
#else
    long sent = send(socket, bytes, size, 0);
#endif
    // May be less than size: if 300 of 1000 bytes are taken, the caller must offer the other 700
    // again.
    if (sent >= 0) {
        return sent;
    }
    // A full send buffer or an interrupting signal is no loss of the connection, so it counts as 0
    // bytes sent.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

long receive_some(int socket, char* bytes, std::size_t size) {
    long got = recv(socket, bytes, size, 0);
    if (got > 0) {
        return got;
    }
    // recv gives 0 when the peer has closed, which becomes -1 here so that 0 can mean nothing has
    // come yet. size must be above 0, as an empty read also gives 0.
    if (got == 0) {
        return -1;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

void close_socket(int socket) {
    if (socket != no_socket) {
        close(socket);
    }
}

void wait_for_socket(int socket, Uint32 ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    // Split into seconds and microseconds: 1500 ms becomes 1 and 500000.
    timeval limit{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
    select(socket + 1, &readable, nullptr, nullptr, &limit);
}

std::vector<std::string> local_addresses() {
    std::vector<std::string> found;
#if !defined(__EMSCRIPTEN__)
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return found;
    }
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface may have no address at all, and the cast below holds only for AF_INET
        // entries.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        // The top byte in host order is the first number of the address; 127 marks loopback.
        if (ntohl(address->sin_addr.s_addr) >> 24 == 127) {
            continue;
        }
        found.push_back(address_text(*address));
    }
    freeifaddrs(list);
#endif
    return found;
}

#else

// The Windows program is built without its socket library for now: every call fails and says
// so, and the programs refuse --host and --join with that reason.
namespace {
constexpr const char* no_sockets = "this program cannot play over the network";
}

bool sockets_available() {
    return false;
}
int open_listener(const std::string&, int, std::string& error) {
    error = no_sockets;
    return no_socket;
}
int listener_port(int) {
    return 0;
}
int accept_peer(int, std::string&) {
    return no_socket;
}
int connect_to(const std::string&, int, std::string& error) {
    error = no_sockets;
    return no_socket;
}
connect_state connect_result(int, std::string& error) {
    error = no_sockets;
    return connect_failed;
}
bool socket_pair(int[2]) {
    return false;
}
long send_some(int, const char*, std::size_t) {
    return -1;
}
long receive_some(int, char*, std::size_t) {
    return -1;
}
void close_socket(int) {}
void wait_for_socket(int, Uint32 ms) {
    // Still sleeps the full time, so that a loop built around this wait does not spin.
    SDL_Delay(ms);
}
std::vector<std::string> local_addresses() {
    return {};
}

#endif
