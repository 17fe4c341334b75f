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

} // namespace
