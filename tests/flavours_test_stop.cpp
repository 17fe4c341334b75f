// The program stops when asked, in each flavour: the window's close button, SIGINT, SIGTERM and
// SIGHUP, on the title screen, during a human's turn, during the computer's turn, in the pause
// before the victory panel and on the panel, end the whole program through the normal
// shut-down with status 0 and without a victory panel. A second signal while it stops ends it
// at once. Each run is a child process running the game in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/program.h"
#include "battle/model.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/stop.h"
#include "tests/support/ai_fixture.h"
#include "tests/support/flip_watch.h"
#include "tests/support/harness.h"

namespace {

const std::vector<std::string> shutdown_lines = {
    "shutdown_game called", "Shutting down SDL_Ttf",
    "Releasing surfaces",   "Releasing sound effects and music",
    "Shutting down SDL",    "Shutting down logfile and exiting game.",
};

// The white panel with its black border over the board, as a surface shows it.
bool panel_on(SDL_Surface* surface) {
    Uint32 black = colour_from_code(0);
    Uint32 white = colour_from_code(3);
    return read_pixel(surface, 80, 80) == black && read_pixel(surface, 240, 160) == black &&
           read_pixel(surface, 81, 81) == white && read_pixel(surface, 239, 159) == white;
}

// What the child saw, written to a file for the parent.
bool requested = false;
long requested_at_poll = 0;
bool victory_shown_after_request = false;

} // namespace

// Every flip of the game goes through here, so that a victory panel presented after the
// request would be seen.
void watch_flip(SDL_Surface* screen) {
    if (requested && screen != nullptr && winner != no_side && panel_on(screen)) {
        victory_shown_after_request = true;
    }
}
CORVANTH_WATCH_FLIPS(watch_flip)

namespace {

// 0 stands for the window's close button.
struct request_case {
    const char* name;
    int signal_number;
};
const request_case requests[] = {
    {"the close button", 0},
    {"SIGINT", SIGINT},
    {"SIGTERM", SIGTERM},
    {"SIGHUP", SIGHUP},
};

void make_request(int signal_number) {
    if (signal_number == 0) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        script_event(quit);
    } else {
        std::raise(signal_number);
    }
}

struct situation {
    const char* name;
    // Scripts the way from the title menu to the situation.
    void (*script)();
    // Whether the game is in the situation, at the end of a poll.
    bool (*reached)();
    bool in_game;
};

// A board of Plain with a Dark Knight under the cursor beside the Light's last unit, and the
// draws of an attack that kills: the next (A), (Right), (A) win the game.
bool won_board_laid = false;
void lay_a_board_to_win() {
    make_plain_battlefield();
    put_unit(10, 6, dark_knight);
    put_unit(11, 6, light_archer);
    units_to_move = 1;
    use_scripted_draws({9, 0});
}

// The title menu starts on option 0, two humans; option 3 is the computer on both sides.
void choose_two_humans() {
    script_tap_key(SDLK_z, 5, 2);
    // The Dark's banner, after its 150 ms pause.
    script_tap_key(SDLK_z, 40, 2);
}
void choose_two_computers() {
    for (int n = 0; n < 3; ++n) {
        script_tap_key(SDLK_x, 5, 2);
    }
    script_tap_key(SDLK_z, 5, 2);
}

// The Dark's banner, then its Knight selected and the attack on the Archer.
void win_as_a_human() {
    script_tap_key(SDLK_z, 5, 2);
    script_tap_key(SDLK_z, 40, 2);
    script_tap_key(SDLK_z, 20, 2);
    script_tap_key(SDLK_RIGHT, 20, 2);
    script_tap_key(SDLK_z, 20, 2);
}

bool humans_turn() {
    return polls_done >= 100 && player_is_cpu[current_player] == 0 && !panel_on(back_buffer);
}
// A computer's unit shown selected: inside the computer's turn.
bool computers_turn() {
    return player_is_cpu[current_player] == 1 && selection.col != -1 && winner == no_side;
}
// Once a game has begun (inside the Dark's first banner) the board is replaced by one the Dark
// wins with one attack. 100 ms after the win the game is in the 350 ms pause before the panel.
bool won = false;
Uint32 won_at = 0;
bool before_victory_panel() {
    if (!won_board_laid && units_to_move > 0) {
        won_board_laid = true;
        lay_a_board_to_win();
    }
    if (winner != no_side && !won) {
        won = true;
        won_at = virtual_now;
    }
    return won && virtual_now - won_at >= 100 && !panel_on(back_buffer);
}
bool on_victory_panel() {
    return winner != no_side && panel_on(back_buffer);
}

const situation situations[] = {
    {"on the title screen", [] {}, [] { return polls_done >= 5; }, false},
    {"during a human's turn", choose_two_humans, humans_turn, true},
    {"during the computer's turn", choose_two_computers, computers_turn, true},
    {"in the pause before the victory panel", win_as_a_human, before_victory_panel, true},
    {"on the victory panel", choose_two_computers, on_victory_panel, true},
};

const situation* current_situation = nullptr;
int current_signal = 0;

void watch_for_situation() {
    if (!requested && current_situation->reached()) {
        requested = true;
        requested_at_poll = polls_done;
        make_request(current_signal);
    }
}

// In the child: the whole program, as main runs it, from the title menu to the request.
[[noreturn]] void run_child(const situation& s, int signal_number) {
    setpgid(0, 0);
    use_headless_sources(11);
    // A request that did not stop the program leaves it waiting: past this many polls the
    // harness presses Escape until it leaves, and the report shows how long that took.
    poll_limit = 3000000;
    current_situation = &s;
    current_signal = signal_number;
    s.script();
    poll_hook = watch_for_situation;
    run_program();
    std::FILE* report = std::fopen("stop-report.txt", "w");
    if (report != nullptr) {
        std::fprintf(report, "%d %ld %ld %d %d\n", requested ? 1 : 0, requested_at_poll, polls_done,
                     victory_shown_after_request ? 1 : 0, static_cast<int>(stop_requested));
        std::fclose(report);
    }
    std::_Exit(0);
}

struct child_report {
    int requested = 0;
    long requested_at = 0;
    long polls = 0;
    int victory_after = 0;
    int stop = 0;
};

child_report read_report() {
    child_report r;
    std::ifstream in("stop-report.txt");
    in >> r.requested >> r.requested_at >> r.polls >> r.victory_after >> r.stop;
    return r;
}

void check_stop(const situation& s) {
    for (const request_case& request : requests) {
        SCOPED_TRACE(std::string(request.name) + " " + s.name);
        use_headless_drivers();
        std::string directory = enter_fresh_directory(true);
        pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            run_child(s, request.signal_number);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(0, WEXITSTATUS(status));
        errno = 0;
        EXPECT_EQ(-1, kill(-child, 0)) << "nothing of the program is left running";
        EXPECT_EQ(ESRCH, errno);

        child_report r = read_report();
        ASSERT_EQ(1, r.requested) << "the situation was never reached";
        EXPECT_EQ(1, r.stop);
        // The request arrives with the poll after the hook (close button) or at once (signal);
        // every loop then ends at its next check.
        EXPECT_LE(r.polls - r.requested_at, 2) << "the program went on after the request";
        EXPECT_EQ(0, r.victory_after) << "a victory panel after the request";

        auto log = read_lines(directory + "/logfile.txt");
        ASSERT_GE(log.size(), shutdown_lines.size());
        EXPECT_EQ(shutdown_lines,
                  std::vector<std::string>(log.end() - static_cast<long>(shutdown_lines.size()),
                                           log.end()));
        EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "--controlled exit due to error--"));
        EXPECT_EQ(s.in_game ? 1 : 0, std::count(log.begin(), log.end(), "New game started."));
    }
}

TEST(Stop, OnTheTitleScreen) {
    check_stop(situations[0]);
}
TEST(Stop, DuringAHumansTurn) {
    check_stop(situations[1]);
}
TEST(Stop, DuringTheComputersTurn) {
    check_stop(situations[2]);
}
TEST(Stop, InThePauseBeforeTheVictoryPanel) {
    check_stop(situations[3]);
}
TEST(Stop, OnTheVictoryPanel) {
    check_stop(situations[4]);
}

struct second_case {
    const char* name;
    int first;
    int second;
};

// A second signal while the program stops takes the signal's own default action: the process
// ends at once, killed by it.
TEST(Stop, ASecondRequestWhileStoppingEndsTheProcessAtOnce) {
    const second_case cases[] = {
        {"SIGTERM twice", SIGTERM, SIGTERM},
        {"SIGINT twice", SIGINT, SIGINT},
        {"SIGHUP, then SIGINT", SIGHUP, SIGINT},
        {"the close button, then SIGTERM", 0, SIGTERM},
    };
    for (const second_case& c : cases) {
        SCOPED_TRACE(c.name);
        pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            catch_stop_signals();
            if (c.first == 0) {
                use_headless_sources(1);
                make_request(0);
                poll_input();
            } else {
                std::raise(c.first);
            }
            // The first request only asks the loops to end.
            if (stop_requested != 1) {
                std::_Exit(3);
            }
            std::raise(c.second);
            std::_Exit(4);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(c.second, WTERMSIG(status));
    }
}

} // namespace
