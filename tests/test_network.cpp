// The network game: the message reader refuses what is no message, two programs joined by a
// socket play the very game one program plays from the same input, a game that parts is caught at
// the turn it parts, and the host's wait survives hostile peers.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/startup.h"
#include "battle/model.h"
#include "flow/hooks.h"
#include "flow/lockstep.h"
#include "flow/message.h"
#include "flow/network.h"
#include "flow/recording.h"
#include "flow/turn.h"
#include "platform/checked_text.h"
#include "platform/random.h"
#include "platform/socket.h"
#include "tests/support/harness.h"

namespace {

// --- The reader ----------------------------------------------------------------------------

std::string framed(int type, const std::string& body) {
    return frame_bytes(type, body);
}

TEST(NetworkMessages, TheReaderTakesMessagesAndRefusesWhatIsNone) {
    struct reader_case {
        const char* name;
        std::string bytes;
        frame_result result;
        bool message_good;
    };
    std::string huge = framed(message_hello, "");
    huge[1] = static_cast<char>(0xff);
    huge[2] = static_cast<char>(0xff);
    game_start start{42, side_light, {0, 1}, false, {}};
    const reader_case cases[] = {
        {"a hello", framed(message_hello, hello_body(this_program())), frame_whole, true},
        {"a start", framed(message_start, start_body(start)), frame_whole, true},
        {"presses", framed(message_presses, "E 12 up+ a- select+\n"), frame_whole, true},
        {"a pause", framed(message_pause, "P 40 112\n"), frame_whole, true},
        {"a checkpoint", framed(message_checkpoint, "C 3 1 40 4294967295 900\n"), frame_whole,
         true},
        {"a heartbeat", framed(message_heartbeat, ""), frame_whole, true},
        {"a bye", framed(message_bye, "The other player left.\n"), frame_whole, true},
        {"nothing yet", "", frame_partial, false},
        {"a head cut short", framed(message_pause, "P 1 2\n").substr(0, 2), frame_partial, false},
        {"a body cut short", framed(message_pause, "P 1 2\n").substr(0, 6), frame_partial, false},
        {"a web browser", "GET / HTTP/1.1\r\n\r\n", frame_bad, false},
        {"type zero", std::string(3, '\0'), frame_bad, false},
        {"a type past the last", framed(message_bye + 1, ""), frame_bad, false},
        {"a huge length", huge, frame_bad, false},
        {"a body not text", framed(message_bye, std::string("left\0\n", 6)), frame_whole, false},
        {"a line without its end", framed(message_bye, "left"), frame_whole, false},
        {"a heartbeat with a body", framed(message_heartbeat, "x\n"), frame_whole, false},
        {"the viewer's volume", framed(message_presses, "E 3 volume-up+\n"), frame_whole, false},
        {"no presses", framed(message_presses, "E 3\n"), frame_whole, false},
        {"a press of no button", framed(message_presses, "E 3 jump+\n"), frame_whole, false},
        {"a negative poll", framed(message_presses, "E -3 a+\n"), frame_whole, false},
        {"a side past the Light", framed(message_checkpoint, "C 3 2 40 1 900\n"), frame_whole,
         false},
        {"a checksum past 32 bits", framed(message_checkpoint, "C 3 1 40 4294967296 900\n"),
         frame_whole, false},
        {"a pause without its count", framed(message_pause, "P 40\n"), frame_whole, false},
        {"a start with a damaged game", framed(message_start, "start 1 0 0 0 1\ncorvanth-game 1\n"),
         frame_whole, false},
        {"a new game's start with a game", framed(message_start, "start 1 0 0 0 0\nx\n"),
         frame_whole, false},
        {"two lines of hello", framed(message_hello, "corvanth-network 1\nprogram 1\n"),
         frame_whole, false},
    };
    for (const reader_case& c : cases) {
        SCOPED_TRACE(c.name);
        frame got{};
        std::size_t used = 0;
        std::string error;
        frame_result result = read_frame(c.bytes.data(), c.bytes.size(), got, used, error);
        ASSERT_EQ(c.result, result);
        if (result == frame_bad) {
            EXPECT_FALSE(error.empty());
        }
        if (result != frame_whole) {
            continue;
        }
        EXPECT_EQ(c.bytes.size(), used);
        message read;
        EXPECT_EQ(c.message_good, read_message(got, read, error)) << error;
    }
}

TEST(NetworkMessages, WhatIsSentReadsBackAsItWas) {
    // A start with a saved game: the game's own text, read back the same.
    std::string directory = start_headless_game(7);
    set_up_game();
    game_start start{99, side_dark, {1, 0}, true, capture_game(phase_passes)};
    stop_headless_game();
    remove_run_directory(directory);
    message read;
    std::string error;
    frame got{};
    std::size_t used = 0;
    std::string bytes = framed(message_start, start_body(start));
    ASSERT_EQ(frame_whole, read_frame(bytes.data(), bytes.size(), got, used, error));
    ASSERT_TRUE(read_message(got, read, error)) << error;
    EXPECT_EQ(99u, read.start.seed);
    EXPECT_EQ(1, read.start.computer[0]);
    EXPECT_TRUE(same_game(start.state, read.start.state));
    bytes = framed(message_presses, presses_body(17, {{game_left, true}, {game_b, false}}));
    ASSERT_EQ(frame_whole, read_frame(bytes.data(), bytes.size(), got, used, error));
    ASSERT_TRUE(read_message(got, read, error)) << error;
    EXPECT_EQ(17, read.poll);
    ASSERT_EQ(2u, read.presses.size());
    EXPECT_EQ(game_left, read.presses[0].button);
    EXPECT_FALSE(read.presses[1].down);
}

TEST(NetworkMessages, AHelloOfAnotherProgramSaysWhatDiffers) {
    struct difference_case {
        const char* name;
        void (*change)(hello& who);
        const char* said;
    };
    const difference_case cases[] = {
        {"the same program", [](hello&) {}, ""},
        {"another protocol", [](hello& who) { who.protocol = 2; }, "protocol"},
        {"another version", [](hello& who) { who.program = "0.0"; }, "version"},
        {"another generator", [](hello& who) { who.generator = "msvcrt-rand"; }, "generator"},
        {"other rules", [](hello& who) { who.rules ^= 1; }, "rules"},
    };
    for (const difference_case& c : cases) {
        SCOPED_TRACE(c.name);
        hello theirs = this_program();
        c.change(theirs);
        std::string difference = hello_difference(this_program(), theirs);
        if (std::string(c.said).empty()) {
            EXPECT_EQ("", difference);
        } else {
            EXPECT_NE(std::string::npos, difference.find(c.said)) << difference;
        }
    }
}

// --- Two programs ------------------------------------------------------------------------------

// A player's input: taps of the game's buttons from a seed, one event a poll, then leaving.
struct plan {
    std::vector<SDL_Event> events;
    std::size_t next = 0;
};
plan plans[2];

void make_plan(plan& made, unsigned seed, int taps) {
    constexpr SDLKey keys[] = {SDLK_UP,   SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_RIGHT,
                               SDLK_LEFT, SDLK_z,    SDLK_z,    SDLK_x,     SDLK_TAB};
    made = plan{};
    std::uint32_t state = seed * 2654435761u + 1;
    for (int i = 0; i < taps; ++i) {
        state = state * 1103515245u + 12345u;
        SDLKey key = keys[(state >> 16) % 10];
        made.events.push_back(key_event(key, true));
        made.events.push_back(key_event(key, false));
    }
}

// Which sides this machine's player moves: both on one machine, one over the network.
int own_side = -1;

bool planned_event(SDL_Event* event) {
    // The victory panel is dismissed by each player on their own machine.
    if (winner != no_side) {
        static bool down = false;
        down = !down;
        *event = key_event(SDLK_z, down);
        return true;
    }
    if (side_is_computer(current_player) || (own_side >= 0 && current_player != own_side)) {
        return false;
    }
    plan& mine = plans[current_player];
    if (mine.next < mine.events.size()) {
        *event = mine.events[mine.next++];
        return true;
    }
    // Past its plan, the player leaves, through whatever panel stands in the way.
    constexpr SDLKey leaving[] = {SDLK_ESCAPE, SDLK_z, SDLK_z, SDLK_ESCAPE};
    std::size_t step = (mine.next++ - mine.events.size()) % 4;
    *event = key_event(leaving[step], step < 2);
    return true;
}

// What a game ended as: the whole state's text and the winner, and its recording with the
// players' thinking times left out (they are the two clocks', not the game's).
struct outcome {
    std::string state;
    int winner;
    std::string recording;
    std::string message;
};

std::string recording_without_times(const std::string& folder) {
    std::vector<std::string> names = recordings_in(folder);
    if (names.size() != 1) {
        return "recordings: " + std::to_string(names.size());
    }
    std::string kept;
    for (const std::string& line : read_lines(folder + "/" + names[0])) {
        std::vector<std::string> words = words_of(line);
        if (!words.empty() && words[0] == "E" && words.size() > 2) {
            words[2] = "-";
        }
        for (const std::string& word : words) {
            kept += word + " ";
        }
        kept += "\n";
    }
    return kept;
}

struct game_setup {
    unsigned seed;
    int computer[2];
    int taps;
    // The turn at whose start the guest's board is changed (0 for none).
    int planted_turn;
};

int planted_turn = 0;
void plant_change() {
    if (turn_number == planted_turn && current_player == side_dark) {
        board[0][0].defence += 1;
    }
}
constexpr game_hooks planting_hooks = {nullptr, plant_change, nullptr, nullptr, nullptr};

void begin_run(const game_setup& setup, const std::string& name) {
    headless_options options;
    options.seed = setup.seed;
    options.directory_prefix = "corvanth-network";
    std::string directory = open_headless_run(options);
    recordings_folder = directory + "/" + name;
    startup_game();
    make_plan(plans[0], setup.seed, setup.taps);
    make_plan(plans[1], setup.seed + 1000, setup.taps);
    next_event = planned_event;
    source_table table = installed_sources;
    table.events = one_event_per_poll;
    install_sources(table);
}

outcome end_run(const std::string& message) {
    outcome got{encode_game(capture_game(phase_passes)), winner,
                recording_without_times(recordings_folder), message};
    return got;
}

outcome one_machine(const game_setup& setup) {
    begin_run(setup, "one");
    own_side = -1;
    player_is_cpu[0] = setup.computer[0];
    player_is_cpu[1] = setup.computer[1];
    restore_random(setup.seed, 0);
    run_game();
    outcome got = end_run("");
    stop_headless_game();
    return got;
}

// One of the two programs over a socket; the guest's outcome goes into a file.
outcome networked(const game_setup& setup, int socket, bool host) {
    begin_run(setup, host ? "host" : "guest");
    game_start start{setup.seed, side_dark, {setup.computer[0], setup.computer[1]}, false, {}};
    open_link(socket, host, start);
    bool met = meet_peer(start, nullptr);
    network_side = host ? peer.start.host_side : 1 - peer.start.host_side;
    own_side = network_side;
    if (!host && setup.planted_turn > 0) {
        planted_turn = setup.planted_turn;
        install_game_hooks(&planting_hooks);
    }
    std::string message = met ? play_network_game() : "not met: " + peer.failure;
    remove_game_hooks(&planting_hooks);
    outcome got = end_run(message);
    stop_headless_game();
    return got;
}

void put_outcome(const std::string& path, const outcome& got) {
    put_file(path, got.state + "\x1e" + std::to_string(got.winner) + "\x1e" + got.recording +
                       "\x1e" + got.message);
}

outcome outcome_in(const std::string& path) {
    std::string text = file_text(path);
    outcome got{};
    std::size_t a = text.find('\x1e');
    std::size_t b = text.find('\x1e', a + 1);
    std::size_t c = text.find('\x1e', b + 1);
    if (a == std::string::npos || b == std::string::npos || c == std::string::npos) {
        got.message = "no outcome";
        return got;
    }
    got.state = text.substr(0, a);
    got.winner = std::stoi(text.substr(a + 1, b - a - 1));
    got.recording = text.substr(b + 1, c - b - 1);
    got.message = text.substr(c + 1);
    return got;
}

// Where two recordings part, for the failure's message.
std::string first_difference(const outcome& a, const outcome& b) {
    std::size_t at = 0;
    while (at < a.recording.size() && at < b.recording.size() &&
           a.recording[at] == b.recording[at]) {
        ++at;
    }
    std::size_t from = a.recording.rfind("\nC ", at);
    from = from == std::string::npos ? 0 : from;
    return "one machine: ..." + a.recording.substr(from, at - from + 100) + "\nnetwork: ..." +
           b.recording.substr(from, at - from + 100);
}

// Runs in a child process, so that every run starts from a fresh program (a game leaves some of
// its state behind for the next, which its recording's head shows), its outcome in a file.
pid_t run_in_child(const std::string& report, const std::function<outcome()>& run) {
    pid_t child = fork();
    if (child == 0) {
        alarm(120);
        put_outcome(report, run());
        _exit(0);
    }
    return child;
}

void ended_well(pid_t child) {
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The game alone on one program, and over a pair of sockets, host and guest, each in a process
// of its own.
void play_both_ways(const game_setup& setup, outcome& alone, outcome& host, outcome& guest) {
    int sockets[2];
    ASSERT_TRUE(socket_pair(sockets));
    char pattern[] = "/tmp/corvanth-network-outcome-XXXXXX";
    std::string folder = mkdtemp(pattern);
    const std::string reports[3] = {folder + "/alone", folder + "/host", folder + "/guest"};
    pid_t alone_run = run_in_child(reports[0], [&] { return one_machine(setup); });
    ASSERT_NE(-1, alone_run);
    ended_well(alone_run);
    pid_t host_run = run_in_child(reports[1], [&] {
        close(sockets[1]);
        return networked(setup, sockets[0], true);
    });
    pid_t guest_run = run_in_child(reports[2], [&] {
        close(sockets[0]);
        return networked(setup, sockets[1], false);
    });
    close(sockets[0]);
    close(sockets[1]);
    ASSERT_NE(-1, host_run);
    ASSERT_NE(-1, guest_run);
    ended_well(host_run);
    ended_well(guest_run);
    alone = outcome_in(reports[0]);
    host = outcome_in(reports[1]);
    guest = outcome_in(reports[2]);
    for (const std::string& report : reports) {
        std::remove(report.c_str());
    }
    rmdir(folder.c_str());
}

TEST(NetworkGame, TwoProgramsPlayTheGameOneProgramPlaysFromTheSameInput) {
    const game_setup setups[] = {
        {3, {0, 0}, 300, 0},
        {8, {0, 1}, 200, 0},
        {21, {1, 0}, 200, 0},
    };
    for (const game_setup& setup : setups) {
        SCOPED_TRACE("seed " + std::to_string(setup.seed));
        outcome alone{};
        outcome host{};
        outcome guest{};
        play_both_ways(setup, alone, host, guest);
        for (const std::string& message : {host.message, guest.message}) {
            EXPECT_TRUE(message.empty() || message.find("left the game") != std::string::npos)
                << message;
        }
        EXPECT_EQ(alone.state, host.state);
        EXPECT_EQ(alone.state, guest.state);
        EXPECT_EQ(alone.winner, host.winner);
        EXPECT_EQ(alone.winner, guest.winner);
        // The same game recorded on both, and as one program records it.
        EXPECT_TRUE(alone.recording == host.recording) << first_difference(alone, host);
        EXPECT_TRUE(alone.recording == guest.recording) << first_difference(alone, guest);
        EXPECT_NE(std::string::npos, alone.recording.find("\nC 3 "));
    }
}

TEST(NetworkGame, AGameThatPartsIsCaughtAtTheTurnItParts) {
    for (int turn : {2, 4}) {
        SCOPED_TRACE("planted at turn " + std::to_string(turn));
        outcome alone{};
        outcome host{};
        outcome guest{};
        play_both_ways({5, {0, 0}, 400, turn}, alone, host, guest);
        std::string said = "parted at turn " + std::to_string(turn) + ", the Dark to move";
        EXPECT_NE(std::string::npos, host.message.find(said)) << host.message;
        EXPECT_NE(std::string::npos, guest.message.find(said)) << guest.message;
    }
}

// --- The host's wait, and hostile peers ----------------------------------------------------------

// Ten times the real clock: the limits of 10 and 30 seconds come in one and three.
// Three times the real clock: the limits come in seconds, yet a good guest's hello, sent at once,
// still has three seconds of real time to be read by a host stalled on a busy machine (at ten
// times, one second was sometimes not enough).
Uint32 fast_clock() {
    return SDL_GetTicks() * 3;
}

// The scripted peer's side: plain blocking sockets, each read bounded.
int connect_blocking(int port) {
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{5, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (connect(socket, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        _exit(10);
    }
    return socket;
}

void send_all(int socket, const std::string& bytes) {
    send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// The next whole message from the host, or type 0 when the connection ends first.
frame next_frame(int socket, std::string& received) {
    for (;;) {
        frame got{};
        std::size_t used = 0;
        std::string error;
        if (read_frame(received.data(), received.size(), got, used, error) == frame_whole) {
            received.erase(0, used);
            return got;
        }
        char bytes[4096];
        long n = recv(socket, bytes, sizeof bytes, 0);
        if (n <= 0) {
            return frame{0, ""};
        }
        received.append(bytes, static_cast<std::size_t>(n));
    }
}

// Whether the host sends a message of the type (and a text with the words) before it closes;
// received holds what came and is not read yet.
bool hears(int socket, int type, const char* words, std::string& received) {
    for (frame got = next_frame(socket, received); got.type != 0;
         got = next_frame(socket, received)) {
        if (got.type == type && got.body.find(words) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool hears(int socket, int type, const char* words = "") {
    std::string received;
    return hears(socket, type, words, received);
}

std::string good_hello() {
    return frame_bytes(message_hello, hello_body(this_program()));
}

// A guest that meets the host; the child's exit says whether the game's start came.
int met_guest(int port) {
    int socket = connect_blocking(port);
    send_all(socket, good_hello());
    return socket;
}

bool hears_start(int socket) {
    return hears(socket, message_start);
}

// The hostile part of each case; the child ends well (0) only if the host did its part.
struct hostile_case {
    const char* name;
    // Whether the hostile peer is the candidate the host drops while it waits (and a good guest
    // comes after it), or a guest that meets the host and then breaks the rules.
    bool candidate;
    int (*peer)(int port);
    const char* logged;
};

int web_browser(int port) {
    int socket = connect_blocking(port);
    send_all(socket, "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
    return hears(socket, message_bye, "no known type") ? 0 : 3;
}

int huge_length(int port) {
    int socket = connect_blocking(port);
    send_all(socket, std::string("\x01\xff\xff", 3) + std::string(100, 'x'));
    return hears(socket, message_bye, "over the limit") ? 0 : 3;
}

int wrong_version(int port) {
    int socket = connect_blocking(port);
    hello other = this_program();
    other.protocol = network_protocol + 1;
    send_all(socket, frame_bytes(message_hello, hello_body(other)));
    // The host's own hello comes first: the peer sees the difference as the host does.
    std::string received;
    frame first = next_frame(socket, received);
    message theirs;
    std::string error;
    if (first.type != message_hello || !read_message(first, theirs, error) ||
        hello_difference(other, theirs.who).find("protocol") == std::string::npos) {
        return 4;
    }
    return hears(socket, message_bye, "protocol", received) ? 0 : 3;
}

int byte_a_second(int port) {
    int socket = connect_blocking(port);
    for (char byte : good_hello()) {
        if (send(socket, &byte, 1, MSG_NOSIGNAL) != 1) {
            return 0;
        }
        // A second of the host's clock.
        usleep(1000000 / 3);
    }
    return 3;
}

int flood(int port) {
    int socket = met_guest(port);
    if (!hears_start(socket)) {
        return 4;
    }
    std::string many;
    for (std::size_t i = 0; i < unread_limit + 10; ++i) {
        many += frame_bytes(message_pause, pause_body(static_cast<long>(i), 1));
    }
    send_all(socket, many);
    return hears(socket, message_bye, "more than a game needs") ? 0 : 3;
}

int silent(int port) {
    int socket = met_guest(port);
    if (!hears_start(socket)) {
        return 4;
    }
    // Reads the heartbeats and says nothing, until the host gives up.
    return hears(socket, message_bye, "Nothing was heard") ? 0 : 3;
}

int second_connection(int port) {
    int socket = met_guest(port);
    if (!hears_start(socket)) {
        return 4;
    }
    int second = connect_blocking(port);
    bool refused = hears(second, message_refuse, "A game is on");
    close(socket);
    return refused ? 0 : 3;
}

int damaged_in_game(int port) {
    int socket = met_guest(port);
    if (!hears_start(socket)) {
        return 4;
    }
    send_all(socket, frame_bytes(message_presses, "E 0 volume-up+\n"));
    return hears(socket, message_bye, "damaged") ? 0 : 3;
}

TEST(NetworkHost, HostilePeersAreDroppedAndTheHostGoesOnWaiting) {
    const hostile_case cases[] = {
        {"a web browser", true, web_browser, "no known type"},
        {"a huge length", true, huge_length, "over the limit"},
        {"a wrong version", true, wrong_version, "protocol differs"},
        {"one byte a second", true, byte_a_second, "within 10 seconds"},
        {"a flood", false, flood, "more than a game needs"},
        {"a silent guest", false, silent, "Nothing was heard"},
        {"a second connection", false, second_connection, "refused, a game is on"},
        {"a damaged message", false, damaged_in_game, "damaged message"},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string directory = start_headless_game(1);
        network_clock = fast_clock;
        std::string error;
        ASSERT_TRUE(start_hosting("127.0.0.1", 0, error)) << error;
        int port = listener_port(host_listener);
        game_start start{11, side_dark, {0, 0}, false, {}};
        pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            alarm(60);
            int status = c.peer(port);
            if (status == 0 && c.candidate) {
                int guest = met_guest(port);
                status = hears_start(guest) ? 0 : 5;
            }
            _exit(status);
        }
        static Uint32 deadline = 0;
        deadline = SDL_GetTicks() + 30000;
        auto too_long = [] { return SDL_GetTicks() > deadline; };
        EXPECT_TRUE(meet_peer(start, too_long)) << "no guest met";
        // A guest that breaks the rules in the game is dropped by the services of the game's waits.
        while (!c.candidate && peer.state == link_playing && !too_long()) {
            service_link();
            serve_listener(start);
            wait_for_peer(rest_limit_ms);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << "the scripted peer's check failed";
        close_link("");
        stop_hosting();
        network_clock = SDL_GetTicks;
        stop_headless_game();
        std::string log = file_text(directory + "/logfile.txt");
        EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
        remove_run_directory(directory);
    }
}

} // namespace
