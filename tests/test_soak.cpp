// A game that cannot be broken: the whole program (title menu, games, banners, panels, credits)
// runs in virtual time under storms of random keys and joystick buttons, and after every poll the
// battle state must still be one the rules can reach. LeakSanitizer checks after every run of the
// program that nothing leaked over its start-up, game and shut-down.
//
// Each run of the program, from start-up through one game back to leaving the title menu, is
// played from one seed, which seeds both the game's random draws and the storm; so any run can be
// played again alone, exactly, and every failure names its seed, its poll and the command that
// replays it.
//
// CORVANTH_SOAK_GAMES sets how many games to play (a short form by default, for every test run;
// tools/soak runs thousands), CORVANTH_SOAK_SEED the first seed and CORVANTH_SOAK_SEED_STEP the
// distance between seeds (tools/soak splits the seeds between processes that way).
// CORVANTH_SOAK_REPLAY=SEED plays the one run of that seed.
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
// From the sanitizers' allocator interface, whose header this compiler does not ship.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/program.h"
#include "battle/music.h"
#include "resources/sound.h"
#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "battle/model.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "tests/support/harness.h"

namespace {

constexpr long default_games = 50;
// Over this many games the storm has surely steered games to each of their ends and to every
// screen (a handful of games may not have).
constexpr long steering_shown_after = 40;

// A side left without units must have lost within this many polls (the pauses of a capture
// come between the last kill and the victory check; they are far shorter).
constexpr long victory_grace_polls = 5000;

// The keys and buttons the storm presses.
constexpr SDLKey storm_keys[] = {SDLK_UP,       SDLK_DOWN, SDLK_LEFT,   SDLK_RIGHT,
                                 SDLK_z,        SDLK_x,    SDLK_TAB,    SDLK_PAGEUP,
                                 SDLK_PAGEDOWN, SDLK_a,    SDLK_RETURN, SDLK_SPACE};
constexpr int storm_buttons[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

struct soak_tally {
    long sessions = 0;
    long games = 0;
    long won = 0;
    long quit = 0;
    long polls = 0;
    long checks = 0;
    long events = 0;
    long credits = 0;
    long human_turns = 0;
};

soak_tally tally;
std::mt19937 storm;
long wanted_games = default_games;

// The run being played, for every report of a failure.
unsigned current_seed = 0;
long session_games = 0;
char replay_command[512] = "";

// A run of the program that does not end within this much real time hangs.
constexpr unsigned session_alarm_seconds = 300;

// Where the storm is: the title menu (or the credits it opens) or a game. The title page is told
// by its picture in back_buffer; turn_number 0 marks "no game", since a game sets it to 1.
bool in_game = false;
int last_winner = -1;
long side_empty_since = -1;
bool first_failure_reported = false;
bool poll_open = false;
bool on_credits = false;
int last_turn_seen = 0;
int last_side_seen = -1;

int chance(int n) {
    return static_cast<int>(storm() % static_cast<unsigned>(n));
}

void set_replay_command(unsigned seed) {
    std::snprintf(replay_command, sizeof replay_command, "%s/tools/soak --replay %u %s",
                  CORVANTH_SOURCE_DIR, seed, CORVANTH_BINARY_DIR);
}

// Where a failure came: written with write(2) only, since it also serves the sanitizers' and
// the alarm's last words.
void tell_where(const char* what, const char* at = "at") {
    char line[1024];
    int length = std::snprintf(line, sizeof line,
                               "soak: %s in the run of seed %u %s poll %ld; replay it with: %s\n",
                               what, current_seed, at, polls_done, replay_command);
    if (length > 0) {
        ssize_t ignored = write(STDERR_FILENO, line, static_cast<size_t>(length));
        static_cast<void>(ignored);
    }
}

[[maybe_unused]] void on_sanitizer_death() {
    tell_where("a sanitizer stopped the program");
}

void on_alarm(int) {
    tell_where("a hang (the run did not end within the alarm's time)");
    std::_Exit(3);
}

void fail_once(const std::string& what) {
    if (!first_failure_reported) {
        first_failure_reported = true;
        ADD_FAILURE() << what << " (seed " << current_seed << ", poll " << polls_done << ", turn "
                      << turn_number << ", side " << current_player
                      << "); replay it with: " << replay_command;
    }
}

bool title_page_shown() {
    if (back_buffer == nullptr || title_picture == nullptr) {
        return false;
    }
    // Points below the title text and above the options band, where only the picture shows.
    for (int k = 0; k < 16; ++k) {
        int x = 7 + k * 19;
        int y = 100 + (k % 5) * 20;
        if (read_pixel(back_buffer, x, y) != read_pixel(title_picture, x, y)) {
            return false;
        }
    }
    return true;
}

// The credits page is the one white page: its top-left corner and the row where the board view
// has its black line are white.
bool credits_page_shown() {
    Uint32 white = colour_from_code(3);
    return back_buffer != nullptr && read_pixel(back_buffer, 0, 0) == white &&
           read_pixel(back_buffer, 160, 13) == white && read_pixel(back_buffer, 319, 239) == white;
}

std::string square_name(int col, int row) {
    return "(" + std::to_string(col) + ", " + std::to_string(row) + ")";
}

void check_cells() {
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            const cell& c = board[col][row];
            if (c.unit_type == no_unit) {
                if (c.attack != 0 || c.defence != 0 || c.moves_left != moves_empty ||
                    c.attack_range != 0) {
                    fail_once("an empty square that is not empty_cell at " + square_name(col, row));
                }
                continue;
            }
            if (c.unit_type < 0 || c.unit_type >= unit_type_count) {
                fail_once("a unit of type " + std::to_string(c.unit_type) + " at " +
                          square_name(col, row));
                continue;
            }
            const unit_stats& kind = unit_table[c.unit_type];
            if (c.attack != kind.attack || c.defence != kind.defence ||
                c.attack_range != kind.attack_range) {
                fail_once("a unit whose values are not its type's at " + square_name(col, row));
            }
            if (c.moves_left < move_over || c.moves_left > kind.movement) {
                fail_once("a unit with " + std::to_string(c.moves_left) + " moves left at " +
                          square_name(col, row));
            }
            int ground = terrain_at(col, row);
            if (ground != terrain_plain && ground != terrain_grasslands) {
                fail_once("a unit standing on terrain " + std::to_string(ground) + " at " +
                          square_name(col, row));
            }
        }
    }
}

// The state the checks look at. Most polls come in the game's pauses, where nothing changes: the
// checks of a state they have already passed would pass again, so only a changed state is checked
// anew (the unit counts it found are kept for the checks that follow the polls).
struct checked_state {
    cell cells[board_cols][board_rows];
    Uint16 terrain[board_rows][board_cols];
    square selected;
    int side;
    int won;
};

checked_state last_checked;
bool last_checked_valid = false;
int units_of_side[2] = {0, 0};

// The terrain map is a plain 16-bit software surface: its rows are read as they are.
const Uint8* terrain_row(int row) {
    return static_cast<const Uint8*>(terrain_map->pixels) + row * terrain_map->pitch;
}

bool state_changed() {
    if (!last_checked_valid || std::memcmp(board, last_checked.cells, sizeof board) != 0 ||
        selection.col != last_checked.selected.col || selection.row != last_checked.selected.row ||
        current_player != last_checked.side || winner != last_checked.won) {
        return true;
    }
    for (int row = 0; row < board_rows; ++row) {
        if (std::memcmp(terrain_row(row), last_checked.terrain[row],
                        sizeof last_checked.terrain[row]) != 0) {
            return true;
        }
    }
    return false;
}

void keep_checked_state() {
    std::memcpy(last_checked.cells, board, sizeof board);
    for (int row = 0; row < board_rows; ++row) {
        std::memcpy(last_checked.terrain[row], terrain_row(row), sizeof last_checked.terrain[row]);
    }
    last_checked.selected = selection;
    last_checked.side = current_player;
    last_checked.won = winner;
    last_checked_valid = true;
}

void check_turn_state() {
    if (selection.col != -1) {
        if (!on_board(selection.col, selection.row)) {
            fail_once("the selection is off the board");
        } else if (board[selection.col][selection.row].unit_type == no_unit) {
            fail_once("the selection is on an empty square " +
                      square_name(selection.col, selection.row));
        } else if (board[selection.col][selection.row].unit_type / 4 != current_player) {
            fail_once("the selection is an enemy unit");
        }
    }
    if (current_player != side_dark && current_player != side_light) {
        fail_once("current_player is " + std::to_string(current_player));
    }
    if (winner != -1 && winner != side_dark && winner != side_light) {
        fail_once("winner is " + std::to_string(winner));
    }
    if (winner != -1 && units_of_side[1 - winner] != 0) {
        fail_once("a winner while the other side still has units");
    }
    // A side without units has lost by the time the move that took its last unit is done.
    bool a_side_empty = units_of_side[side_dark] == 0 || units_of_side[side_light] == 0;
    if (a_side_empty && winner == -1) {
        if (side_empty_since < 0) {
            side_empty_since = polls_done;
        } else if (polls_done - side_empty_since > victory_grace_polls) {
            fail_once("a side has had no unit for a long time, and nobody has won");
        }
    } else {
        side_empty_since = -1;
    }
    if (winner != -1 && last_winner == -1) {
        ++tally.won;
    }
    last_winner = winner;
}

// The storm: one event at a time, a few polls apart, chosen by where the program is.
void schedule_key(SDLKey key) {
    int hold = chance(4) == 0 ? 1 + chance(40) : 1 + chance(3);
    script_tap_key(key, 1 + chance(25), hold);
    tally.events += 2;
}

void schedule_button() {
    int button = storm_buttons[chance(static_cast<int>(std::size(storm_buttons)))];
    script_tap_button(button, 1 + chance(25), 1 + chance(5));
    tally.events += 2;
}

// L and R held together: the handheld's quit request.
void schedule_shoulders() {
    script_button(joystick_l, true, 1 + chance(10));
    script_button(joystick_r, true, 1 + chance(3));
    script_button(joystick_l, false, 1 + chance(5));
    script_button(joystick_r, false, 1 + chance(5));
    tally.events += 4;
}

void schedule_junk() {
    if (chance(3) == 0) {
        schedule_button();
    } else {
        schedule_key(storm_keys[chance(static_cast<int>(std::size(storm_keys)))]);
    }
}

void storm_title() {
    // The run's game played: ask to leave (the credits page needs its (A) first).
    if (session_games >= 1) {
        if (on_credits) {
            schedule_key(SDLK_z);
        } else if (chance(2) == 0) {
            schedule_key(SDLK_ESCAPE);
        } else {
            schedule_shoulders();
        }
        return;
    }
    int roll = chance(200);
    if (roll == 0) {
        schedule_key(SDLK_ESCAPE);
    } else if (roll == 1) {
        schedule_shoulders();
    } else if (roll < 90) {
        schedule_key(SDLK_x);
    } else if (roll < 120) {
        schedule_key(SDLK_z);
    } else {
        schedule_junk();
    }
}

void storm_game() {
    bool human_turn = player_is_cpu[current_player] == 0 && winner == -1;
    bool both_human = player_is_cpu[0] == 0 && player_is_cpu[1] == 0;
    // The quit request is rare, or the computer's games would seldom end; two random humans
    // never would, so their games are quit sooner.
    int quit_odds = both_human ? 4000 : 60000;
    if (chance(quit_odds) == 0) {
        if (chance(2) == 0) {
            schedule_key(SDLK_ESCAPE);
        } else {
            schedule_shoulders();
        }
        return;
    }
    if (!human_turn) {
        schedule_junk();
        return;
    }
    int roll = chance(100);
    if (roll < 25) {
        schedule_key(SDLK_z);
    } else if (roll < 37) {
        schedule_key(SDLK_x);
    } else if (roll < 45) {
        schedule_key(SDLK_TAB);
    } else if (roll < 80) {
        constexpr SDLKey arrows[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT};
        schedule_key(arrows[chance(4)]);
    } else {
        schedule_junk();
    }
}

void count_screens() {
    bool credits = !in_game && credits_page_shown();
    if (credits && !on_credits) {
        ++tally.credits;
    }
    on_credits = credits;
    if (in_game && (turn_number != last_turn_seen || current_player != last_side_seen)) {
        last_turn_seen = turn_number;
        last_side_seen = current_player;
        if (player_is_cpu[current_player] == 0) {
            ++tally.human_turns;
        }
    }
}

void after_every_poll() {
    ++tally.polls;
    count_screens();
    if (title_page_shown()) {
        if (in_game) {
            in_game = false;
            if (last_winner == -1) {
                ++tally.quit;
            }
        }
        turn_number = 0;
    } else if (!in_game && turn_number >= 1) {
        in_game = true;
        ++tally.games;
        last_turn_seen = 0;
        ++session_games;
        last_winner = -1;
        side_empty_since = -1;
        last_checked_valid = false;
        if (count_units_of(side_dark) != 8 || count_units_of(side_light) != 8) {
            fail_once("a game did not begin with eight units a side");
        }
    }
    if (in_game) {
        if (state_changed()) {
            check_cells();
            units_of_side[side_dark] = count_units_of(side_dark);
            units_of_side[side_light] = count_units_of(side_light);
            keep_checked_state();
        }
        check_turn_state();
        ++tally.checks;
    }
    if (script_empty()) {
        if (in_game) {
            storm_game();
        } else {
            storm_title();
        }
    }
}

// At the start of every poll the previous one has clamped the cursor.
int storm_events(SDL_Event* event) {
    if (!poll_open) {
        poll_open = true;
        if (cursor_col < 0 || cursor_col >= board_cols || cursor_row < 0 ||
            cursor_row >= board_rows) {
            fail_once("the cursor is off the board at " + square_name(cursor_col, cursor_row));
        }
    }
    int given = scripted_events(event);
    if (given == 0) {
        poll_open = false;
    }
    return given;
}

long environment_number(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    return std::strtol(text, nullptr, 10);
}

// One run of the whole program, from start-up through one game to leaving the title menu, all
// of it from the one seed: it starts as a fresh program would, with nothing held, the cursor at
// (0, 0) and the volume at its start value, whatever the run before it left.
void run_session(unsigned seed) {
    ++tally.sessions;
    current_seed = seed;
    set_replay_command(seed);
    storm.seed(seed);
    session_games = 0;
    headless_options options;
    options.seed = seed;
    std::string directory = open_headless_run(options);
    source_table stormy = installed_sources;
    stormy.events = storm_events;
    install_sources(stormy);
    poll_hook = after_every_poll;
    poll_open = false;
    in_game = false;
    on_credits = false;
    last_checked_valid = false;
    turn_number = 0;
    bool failed_before = ::testing::Test::HasFailure();
    alarm(session_alarm_seconds);
    run_program();
    alarm(0);
    poll_hook = nullptr;
    clear_script();
    install_sources(program_sources);
    // Every session ends through the title menu: with option 5 or a quit request.
    std::vector<std::string> log = read_lines("logfile.txt");
    EXPECT_FALSE(log.empty()) << "no log; replay with: " << replay_command;
    if (!log.empty()) {
        EXPECT_EQ("Shutting down logfile and exiting game.", log.back())
            << "replay with: " << replay_command;
    }
    EXPECT_EQ(0, chdir("/"));
    remove_run_directory(directory);
#if defined(__SANITIZE_ADDRESS__)
    // Everything the run allocated is released by its shut-down, so the memory in use after a
    // run is the same after every run. A full leak check (a scan of the whole heap) costs about
    // as much as a short run: it is made when that memory has grown beyond what it ever was
    // after a run, so that a leak is still reported with the run that made it.
    static size_t most_in_use = 0;
    size_t in_use = __sanitizer_get_current_allocated_bytes();
    if (in_use > most_in_use) {
        if (most_in_use != 0 && __lsan_do_recoverable_leak_check() != 0) {
            fail_once("memory leaked over the run (the report is above)");
        }
        most_in_use = in_use;
    }
#endif
    // A failure found elsewhere (by the harness: a game still waiting for input; or the log)
    // names its run here.
    if (::testing::Test::HasFailure() && !failed_before && !first_failure_reported) {
        first_failure_reported = true;
        tell_where("the failure above came", "by the end of the run,");
    }
}

bool readable_in_source_tree(const char* path) {
    return access((std::string(CORVANTH_SOURCE_DIR) + "/" + path).c_str(), R_OK) == 0;
}

// Every file of the game's catalogue is in the source tree's Data/.
bool data_present() {
    bool present = readable_in_source_tree(font_path);
    for (const picture_entry& entry : catalogue_pictures) {
        present = present && readable_in_source_tree(entry.path);
    }
    for (const sound_entry& entry : catalogue_sounds) {
        present = present && readable_in_source_tree(entry.path);
    }
    for (const tune_entry& entry : catalogue_tunes) {
        present = present && readable_in_source_tree(entry.path);
    }
    return present;
}

} // namespace

TEST(Soak, StormsOfKeysAndButtonsNeverBreakTheGame) {
    if (!data_present()) {
        GTEST_SKIP() << "Data/ is not complete yet";
    }
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(on_sanitizer_death);
#endif
    std::signal(SIGALRM, on_alarm);
    long replay = environment_number("CORVANTH_SOAK_REPLAY", -1);
    if (replay >= 0) {
        run_session(static_cast<unsigned>(replay));
        std::printf("soak: the run of seed %ld: %ld games, %ld human side turns, %ld visits to "
                    "the credits, %ld polls\n",
                    replay, tally.games, tally.human_turns, tally.credits, tally.polls);
        return;
    }
    wanted_games = environment_number("CORVANTH_SOAK_GAMES", default_games);
    unsigned first = static_cast<unsigned>(environment_number("CORVANTH_SOAK_SEED", 1));
    unsigned step = static_cast<unsigned>(environment_number("CORVANTH_SOAK_SEED_STEP", 1));
    unsigned seed = first;
    constexpr long progress_every = 1000;
    while (tally.games < wanted_games && !first_failure_reported) {
        run_session(seed);
        seed += step;
        if (tally.sessions % progress_every == 0) {
            std::printf("soak: %ld runs, %ld games so far\n", tally.sessions, tally.games);
            std::fflush(stdout);
        }
    }
    std::printf("soak: seeds %u to %u step %u: %ld sessions, %ld games (%ld won, %ld quit), %ld "
                "human side turns, %ld visits to the credits, %ld polls, %ld checks, %ld events\n",
                first, seed - step, step, tally.sessions, tally.games, tally.won, tally.quit,
                tally.human_turns, tally.credits, tally.polls, tally.checks, tally.events);
    EXPECT_GE(tally.games, wanted_games);
    if (tally.games < steering_shown_after) {
        return;
    }
    // The storm is steered so that games are also played to their end, not only quit.
    EXPECT_GT(tally.won, 0);
    EXPECT_GT(tally.quit, 0);
    // And it reaches every screen: human turns with their banners and panels, the credits.
    EXPECT_GT(tally.human_turns, 0);
    EXPECT_GT(tally.credits, 0);
}
