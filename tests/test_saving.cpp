// The saved game: computer games continued from any turn's save end as the uninterrupted game,
// a human game is saved at its turns' starts and after actions that changed it (and not for the
// cursor alone), a victory removes the save, a failed write keeps the old one, and start-up
// offers a save, continues it, refuses a bad file and puts it aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/program.h"
#include "app/startup.h"
#include "battle/game_text.h"
#include "battle/model.h"
#include "flow/saving.h"
#include "flow/turn.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/stop.h"
#include "support/harness.h"

namespace {

bool read_save(game_state& state) {
    std::string text;
    std::string error;
    return read_file_bounded(save_path, game_text_limit, text) == read_ok &&
           decode_game(text, state, error);
}

long count_lines_starting(const std::vector<std::string>& log, const std::string& start) {
    return std::count_if(log.begin(), log.end(),
                         [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// How a game ended: who won, on which turn, the board, and where the generator stood.
std::string outcome_now() {
    std::string text = encode_game(capture_game(phase_passes));
    std::size_t board_at = text.find("terrain\n");
    return "winner " + std::to_string(winner) + " turn " + std::to_string(turn_number) + " draws " +
           std::to_string(random_draws) + "\n" +
           text.substr(board_at, text.rfind("check ") - board_at);
}

void tap_z_after_the_win() {
    if (winner != no_side && script_empty()) {
        script_tap_key(SDLK_z, 1, 2);
    }
}

// Every side turn's state at its start, as the game saves it, of a computer game.
std::vector<std::string> turn_starts;
int seen_turn = 0;
int seen_side = no_side;
void record_turn_starts() {
    if (winner == no_side && (turn_number != seen_turn || current_player != seen_side)) {
        seen_turn = turn_number;
        seen_side = current_player;
        turn_starts.push_back(encode_game(capture_game(phase_banner)));
    }
    tap_z_after_the_win();
}

constexpr long polls_per_game = 3000000;

void start_computer_game(unsigned seed) {
    start_headless_game(seed);
    virtual_step = 7;
    poll_limit = polls_done + polls_per_game;
    player_is_cpu[0] = 1;
    player_is_cpu[1] = 1;
}

// In a child process that starts afresh from another seed: the saved text continued to the
// end, and its outcome written to a file.
void continue_in_child(const std::string& text, const std::string& report) {
    start_computer_game(4242);
    poll_hook = tap_z_after_the_win;
    game_state state{};
    std::string error;
    if (!decode_game(text, state, error)) {
        put_file(report, "refused: " + error);
        std::_Exit(1);
    }
    continue_game(state);
    put_file(report, outcome_now());
    stop_headless_game();
    std::_Exit(0);
}

TEST(Continuation, ComputerGamesContinuedFromTurnStartsEndAsTheUninterruptedGame) {
    for (unsigned seed : {3u, 8u, 21u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        turn_starts.clear();
        seen_turn = 0;
        seen_side = no_side;
        start_computer_game(seed);
        poll_hook = record_turn_starts;
        run_game();
        std::string expected = outcome_now();
        std::string directory = enter_fresh_directory(false);
        stop_headless_game();
        ASSERT_GE(turn_starts.size(), 4u);
        std::size_t n = turn_starts.size();
        for (std::size_t index : {std::size_t{1}, n / 3, 2 * n / 3 + 1, n - 1}) {
            SCOPED_TRACE("side turn " + std::to_string(index));
            std::string report = directory + "/outcome-" + std::to_string(index);
            pid_t child = fork();
            ASSERT_NE(-1, child);
            if (child == 0) {
                continue_in_child(turn_starts[index], report);
            }
            int status = 0;
            ASSERT_EQ(child, waitpid(child, &status, 0));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(expected, file_text(report));
        }
    }
    poll_limit = default_poll_limit;
}

class Saving : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_options options;
        options.seed = 5;
        options.saving = true;
        directory = open_headless_run(options);
        startup_game();
        poll_limit = polls_done + polls_per_game;
        failing_write_step = write_step_none;
    }
    void TearDown() override {
        stop_headless_game();
        failing_write_step = write_step_none;
        poll_limit = default_poll_limit;
    }
    std::string directory;
};

square nth_unit_of(int side, int n) {
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            if (side_at(col, row) == side && n-- == 0) {
                return {col, row};
            }
        }
    }
    return {-1, -1};
}

// The steps of a human's first turn, one each time the script has run dry.
int step = 0;
int idle_polls = 0;
std::string text_before;
square first_unit;
int units_at_start = 0;

// The white panel with its black border, as the banners draw it.
bool panel_shown() {
    Uint32 black = colour_from_code(colour_black);
    Uint32 white = colour_from_code(colour_white);
    return read_pixel(back_buffer, 80, 80) == black && read_pixel(back_buffer, 81, 81) == white &&
           read_pixel(back_buffer, 239, 159) == white;
}

void human_turn_steps() {
    // The banner takes its press only once its panel is up.
    if (!script_empty() || (step == 0 && !panel_shown()) || (step == 1 && panel_shown())) {
        return;
    }
    game_state saved{};
    switch (step) {
    case 0:
        // In the first banner: the turn's start is saved.
        ASSERT_TRUE(read_save(saved));
        EXPECT_EQ(phase_banner, saved.phase);
        EXPECT_EQ(1, saved.turn_number);
        EXPECT_EQ(side_dark, saved.current_player);
        units_at_start = saved.units_to_move;
        script_tap_key(SDLK_z, 1, 2);
        break;
    case 1:
        // Among the passes: the cursor alone changes nothing saved.
        text_before = file_text(save_path);
        cursor_col = 0;
        cursor_row = 0;
        break;
    case 2:
        if (++idle_polls < 5) {
            return;
        }
        EXPECT_EQ(text_before, file_text(save_path));
        first_unit = nth_unit_of(side_dark, 0);
        cursor_col = first_unit.col;
        cursor_row = first_unit.row;
        script_tap_key(SDLK_z, 1, 2);
        break;
    case 3:
        ASSERT_TRUE(read_save(saved));
        EXPECT_EQ(phase_passes, saved.phase);
        EXPECT_EQ(first_unit.col, saved.selection.col);
        EXPECT_EQ(first_unit.row, saved.selection.row);
        // Released on the next poll: a held (B) would open the stats of the unit under the
        // cursor on the pass after.
        script_tap_key(SDLK_x, 1, 1);
        break;
    case 4:
        ASSERT_TRUE(read_save(saved));
        EXPECT_EQ(-1, saved.selection.col);
        EXPECT_EQ(move_over, saved.moves_left[first_unit.col][first_unit.row]);
        EXPECT_EQ(units_at_start - 1, saved.units_to_move);
        // A write that fails leaves this save as it is.
        text_before = file_text(save_path);
        failing_write_step = write_step_rename;
        cursor_col = nth_unit_of(side_dark, 1).col;
        cursor_row = nth_unit_of(side_dark, 1).row;
        script_tap_key(SDLK_z, 1, 1);
        break;
    case 5:
        EXPECT_TRUE(has_selection());
        EXPECT_EQ(text_before, file_text(save_path));
        failing_write_step = write_step_none;
        script_key(SDLK_ESCAPE, true, 1);
        break;
    default:
        return;
    }
    ++step;
}

TEST_F(Saving, AHumanTurnIsSavedAtItsStartAndAfterEachActionThatChangedIt) {
    step = 0;
    idle_polls = 0;
    player_is_cpu[0] = 0;
    player_is_cpu[1] = 1;
    poll_hook = human_turn_steps;
    run_game();
    EXPECT_EQ(6, step);
    auto log = read_lines("logfile.txt");
    EXPECT_EQ(1, count_lines_starting(log, "The game could not be saved: cannot replace "
                                           "savegame.txt"));
    // The quit request leaves the last good save.
    EXPECT_EQ(text_before, file_text(save_path));
}

bool save_seen = false;
// The human ends every turn at once: (A) for the banners, the end key on the board.
void end_every_turn() {
    save_seen = save_seen || file_exists(save_path);
    if (script_empty()) {
        script_tap_key(panel_shown() ? SDLK_z : SDLK_TAB, 1, 2);
    }
}

TEST_F(Saving, AWonGameLeavesNoSave) {
    save_seen = false;
    player_is_cpu[0] = 0;
    player_is_cpu[1] = 1;
    poll_hook = end_every_turn;
    run_game();
    EXPECT_NE(no_side, winner);
    EXPECT_TRUE(save_seen);
    EXPECT_FALSE(file_exists(save_path));
}

TEST_F(Saving, ComputerGamesLeaveAHumansSaveAlone) {
    put_file(save_path, "a human's game\n");
    player_is_cpu[0] = 1;
    player_is_cpu[1] = 1;
    poll_hook = tap_z_after_the_win;
    run_game();
    EXPECT_NE(no_side, winner);
    EXPECT_EQ("a human's game\n", file_text(save_path));
}

// Stopping in the middle of things: the save holds the last point the game can be continued
// from exactly. Each stop in a child process of its own, in a fresh directory.
enum stop_request { request_escape, request_close, request_sigterm };
enum stop_moment { during_an_attack, during_the_computers_turn, on_the_victory_panel };

stop_request request_made = request_escape;
stop_moment moment = during_an_attack;
bool requested = false;
long attack_due = -1;
square attacker = {-1, -1};
square target = {-1, -1};

void make_request() {
    requested = true;
    if (request_made == request_escape) {
        script_key(SDLK_ESCAPE, true);
    } else if (request_made == request_close) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        script_event(quit);
    } else {
        std::raise(SIGTERM);
    }
}

// Puts a Light soldier next to the first Dark unit (a test's own board), selects that unit and
// attacks; the attack's pause is where the stop comes.
void set_up_an_attack() {
    attacker = nth_unit_of(side_dark, 0);
    for (int dc = -1; dc <= 1 && target.col == -1; ++dc) {
        for (int dr = -1; dr <= 1; ++dr) {
            int col = attacker.col + dc;
            int row = attacker.row + dr;
            int terrain = terrain_at(col, row);
            if (!holds_unit(col, row) &&
                (terrain == terrain_plain || terrain == terrain_grasslands)) {
                target = {col, row};
                break;
            }
        }
    }
    board[target.col][target.row] = new_unit(4);
    cursor_col = attacker.col;
    cursor_row = attacker.row;
    script_tap_key(SDLK_z, 1, 1);
}

void drive_to_the_stop() {
    if (requested) {
        // A panel still waiting for a press after the request gets one; the quit request, which
        // the end of an action clears with the rest of the input, is made again.
        if (script_empty() && panel_shown()) {
            script_tap_key(SDLK_z, 1, 1);
        } else if (script_empty() && request_made == request_escape && quit_requested == 0) {
            script_key(SDLK_ESCAPE, true, 1);
        }
        return;
    }
    if (moment == during_an_attack) {
        if (attack_due != -1 && polls_done > attack_due) {
            make_request();
        } else if (script_empty() && attack_due == -1) {
            if (panel_shown()) {
                script_tap_key(SDLK_z, 1, 2);
            } else if (attacker.col == -1) {
                set_up_an_attack();
            } else if (has_selection()) {
                cursor_col = target.col;
                cursor_row = target.row;
                script_tap_key(SDLK_z, 1, 1);
                attack_due = polls_done + 1;
            }
        }
        return;
    }
    bool computer_playing = current_player == side_light && !panel_shown() && winner == no_side;
    if ((moment == during_the_computers_turn && computer_playing) ||
        (moment == on_the_victory_panel && winner != no_side && panel_shown())) {
        make_request();
        return;
    }
    end_every_turn();
}

[[noreturn]] void stop_child() {
    use_headless_sources(5);
    saving_enabled = true;
    catch_stop_signals();
    startup_game();
    poll_limit = polls_done + polls_per_game;
    player_is_cpu[0] = 0;
    player_is_cpu[1] = 1;
    poll_hook = drive_to_the_stop;
    run_game();
    shutdown_game();
    std::_Exit(requested ? 0 : 3);
}

TEST(Stops, TheSaveHoldsTheLastPointTheGameCanBeContinuedFrom) {
    const char* request_names[] = {"Escape", "the close button", "SIGTERM"};
    const char* moment_names[] = {"during an attack", "during the computer's turn",
                                  "on the victory panel"};
    for (stop_moment m : {during_an_attack, during_the_computers_turn, on_the_victory_panel}) {
        for (stop_request r : {request_escape, request_close, request_sigterm}) {
            SCOPED_TRACE(std::string(request_names[r]) + " " + moment_names[m]);
            use_headless_drivers();
            enter_fresh_directory(true);
            moment = m;
            request_made = r;
            pid_t child = fork();
            ASSERT_NE(-1, child);
            if (child == 0) {
                stop_child();
            }
            int status = 0;
            ASSERT_EQ(child, waitpid(child, &status, 0));
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(0, WEXITSTATUS(status)) << "the moment was never reached";
            game_state saved{};
            if (m == on_the_victory_panel) {
                EXPECT_FALSE(file_exists(save_path));
                continue;
            }
            ASSERT_TRUE(read_save(saved));
            if (m == during_the_computers_turn) {
                EXPECT_EQ(phase_banner, saved.phase);
                EXPECT_EQ(side_light, saved.current_player);
                continue;
            }
            EXPECT_EQ(phase_passes, saved.phase);
            EXPECT_EQ(side_dark, saved.current_player);
            if (r == request_escape) {
                // The players' quit request lets the attack end; it is saved whole.
                EXPECT_EQ(-1, saved.selection.col);
            } else {
                // Cut short: the save is the selection before the attack, the enemy still there.
                ASSERT_NE(-1, saved.selection.col);
                square at = saved.selection;
                EXPECT_NE(move_over, saved.moves_left[at.col][at.row]);
                bool enemy_beside = false;
                for (int col = at.col - 1; col <= at.col + 1; ++col) {
                    for (int row = at.row - 1; row <= at.row + 1; ++row) {
                        enemy_beside =
                            enemy_beside || (col >= 0 && col < board_cols && row >= 0 &&
                                             row < board_rows && saved.unit_type[col][row] == 4);
                    }
                }
                EXPECT_TRUE(enemy_beside);
            }
        }
    }
}

// Start-up with a save on the disk: the program's whole run, from start-up to leaving.
class StartUp : public ::testing::Test {
  protected:
    void SetUp() override {
        use_headless_drivers();
        directory = enter_fresh_directory(true);
        use_headless_sources(1);
        poll_limit = 2000000;
    }
    void TearDown() override {
        if (logfile != nullptr) {
            shutdown_game();
        }
        clear_script();
        poll_hook = nullptr;
        poll_limit = default_poll_limit;
        install_sources(program_sources);
    }

    // A human's game at its start, saved as the game saves it.
    static std::string a_saved_game() {
        use_headless_sources(9);
        startup_game();
        player_is_cpu[0] = 0;
        player_is_cpu[1] = 1;
        set_up_game();
        units_to_move = count_side_units();
        std::string text = encode_game(capture_game(phase_banner));
        shutdown_game();
        use_headless_sources(1);
        return text;
    }

    // The program with saving on, the script given, then the title menu left.
    static void run_with(void (*script)()) {
        saving_enabled = true;
        script();
        script_tap_key(SDLK_x, 20, 2);
        for (int n = 0; n < 4; ++n) {
            script_tap_key(SDLK_x, 3, 2);
        }
        script_key(SDLK_z, true, 3);
        run_program();
    }

    std::string directory;
};

std::string seen_in_game;
void snapshot_in_banner() {
    // The first poll with a board: the continued game's banner.
    if (seen_in_game.empty() && terrain_map != nullptr && terrain_at(0, 0) >= terrain_plain) {
        seen_in_game = encode_game(capture_game(phase_banner));
    }
}

TEST_F(StartUp, ContinueOrNewGameOrNothingToOffer) {
    const std::string saved = a_saved_game();
    struct offer_case {
        const char* name;
        bool with_save;
        void (*script)();
        bool continued;
    };
    const offer_case cases[] = {
        {"(A) continues", true,
         [] {
             script_tap_key(SDLK_z, 1, 2);
             // In the banner of the continued game: dismissed, then the game left.
             script_tap_key(SDLK_z, 20, 2);
             script_key(SDLK_ESCAPE, true, 5);
             script_key(SDLK_ESCAPE, false, 2);
         },
         true},
        {"(B) goes to the title menu", true, [] { script_tap_key(SDLK_x, 1, 2); }, false},
        {"no save, no panel", false, [] {}, false},
    };
    std::vector<std::string> log_without_saving;
    for (const offer_case& c : cases) {
        SCOPED_TRACE(c.name);
        remove_file(save_path);
        if (c.with_save) {
            put_file(save_path, saved);
        }
        seen_in_game.clear();
        poll_hook = snapshot_in_banner;
        use_headless_sources(1);
        run_with(c.script);
        auto log = read_lines("logfile.txt");
        EXPECT_EQ(c.continued ? 1 : 0, count_lines_starting(log, "Saved game continued."));
        EXPECT_EQ(0, count_lines_starting(log, "New game started."));
        if (c.continued) {
            game_state expected{};
            game_state seen{};
            std::string error;
            ASSERT_TRUE(decode_game(saved, expected, error));
            ASSERT_TRUE(decode_game(seen_in_game, seen, error)) << error;
            EXPECT_TRUE(same_game(expected, seen)) << seen_in_game;
            EXPECT_EQ(expected.cursor_col, seen.cursor_col);
        }
        // Kept until a new game with a human side replaces it.
        EXPECT_EQ(c.with_save ? saved : "", file_text(save_path));
        if (!c.with_save) {
            // The same log as a run that never saves.
            std::vector<std::string> with_saving = log;
            use_headless_sources(1);
            script_tap_key(SDLK_x, 20, 2);
            for (int n = 0; n < 4; ++n) {
                script_tap_key(SDLK_x, 3, 2);
            }
            script_key(SDLK_z, true, 3);
            run_program();
            EXPECT_EQ(read_lines("logfile.txt"), with_saving);
        }
    }
}

std::string signed_game_with(const std::string& saved, const std::string& from,
                             const std::string& to) {
    game_state state{};
    std::string error;
    EXPECT_TRUE(decode_game(saved, state, error));
    std::string text = encode_game(state);
    return text.replace(text.find(from), from.size(), to);
}

TEST_F(StartUp, BadSavesAreRefusedPutAsideAndTheTitleMenuComesUp) {
    const std::string saved = a_saved_game();
    game_state on_rock{};
    std::string error;
    ASSERT_TRUE(decode_game(saved, on_rock, error));
    square unit = {-1, -1};
    for (int col = 0; col < board_cols && unit.col == -1; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            if (on_rock.unit_type[col][row] != no_unit) {
                unit = {col, row};
                break;
            }
        }
    }
    on_rock.terrain[unit.col][unit.row] = terrain_rock;
    struct bad_case {
        const char* name;
        std::string text;
        const char* reason;
    };
    const bad_case cases[] = {
        {"empty", "", "the file is empty"},
        {"cut short", saved.substr(0, saved.size() / 2), "the file is damaged"},
        {"a line of 100 KB", std::string(100000, 'a') + "\n", "the file is too large"},
        {"a format string", "%s%s%n%s%x\n", "this is not a saved game"},
        {"another version", "corvanth-game 9\nwhatever\n", "it was saved by another version"},
        {"a unit on rock", encode_game(on_rock), "a unit stands where no unit can"},
        {"a byte changed", signed_game_with(saved, "turn 1\n", "turn 3\n"), "the file is damaged"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        remove_file(refused_save_path);
        put_file(save_path, c.text);
        use_headless_sources(1);
        run_with([] { script_tap_key(SDLK_z, 1, 2); });
        auto log = read_lines("logfile.txt");
        EXPECT_EQ(1, count_lines_starting(log, std::string("The saved game could not be used: ") +
                                                   c.reason));
        EXPECT_EQ(0, count_lines_starting(log, "New game started."));
        EXPECT_FALSE(file_exists(save_path));
        EXPECT_EQ(c.text, file_text(refused_save_path));
    }
}

// Where the save cannot be moved aside (a read-only folder; here, a folder in the way of its
// new name), the log says so, and not that it moved; the next start refuses it again.
TEST_F(StartUp, ASaveThatCannotBePutAsideIsNotSaidToBe) {
    ASSERT_EQ(0, mkdir(refused_save_path, 0777));
    put_file(std::string(refused_save_path) + "/kept", "");
    put_file(save_path, "");
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        use_headless_sources(1);
        run_with([] { script_tap_key(SDLK_z, 1, 2); });
        auto log = read_lines("logfile.txt");
        EXPECT_EQ(1, count_lines_starting(log, "The saved game could not be used: the file is "
                                               "empty. It could not be moved to savegame.bad: "));
        EXPECT_EQ(0, count_lines_starting(log, "New game started."));
        EXPECT_TRUE(file_exists(save_path));
    }
    remove_file(std::string(refused_save_path) + "/kept");
    rmdir(refused_save_path);
}

TEST_F(StartUp, AGigabyteOfJunkIsRefusedWithoutBeingRead) {
    FILE* file = std::fopen(save_path, "wb");
    ASSERT_NE(nullptr, file);
    ASSERT_EQ(0, ftruncate(fileno(file), 1L << 30));
    std::fclose(file);
    run_with([] { script_tap_key(SDLK_z, 1, 2); });
    auto log = read_lines("logfile.txt");
    EXPECT_EQ(1, count_lines_starting(log, "The saved game could not be used: the file is too "
                                           "large"));
    EXPECT_TRUE(file_exists(refused_save_path));
    EXPECT_FALSE(file_exists(save_path));
    remove_file(refused_save_path);
}

TEST_F(StartUp, AWriteCutOffBeforeItsRenameLeavesAWholeGameThatIsOffered) {
    const std::string saved = a_saved_game();
    struct cut_case {
        const char* name;
        const char* old_save; // nullptr for none
    };
    // Another game, as the save beside the newer one would hold.
    game_state earlier{};
    std::string error;
    ASSERT_TRUE(decode_game(saved, earlier, error));
    earlier.turn_number = 2;
    const std::string older = encode_game(earlier);
    const cut_case cases[] = {
        {"no older save", nullptr},
        {"an older save half written", "corvanth"},
        {"an older whole save", older.c_str()},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.name);
        remove_file(save_path);
        if (c.old_save != nullptr) {
            put_file(save_path, c.old_save);
        }
        put_file(temporary_path(save_path), saved);
        use_headless_sources(1);
        // (B): the newer game was offered, and is kept.
        run_with([] { script_tap_key(SDLK_x, 1, 2); });
        EXPECT_EQ(saved, file_text(save_path));
        EXPECT_FALSE(file_exists(temporary_path(save_path)));
    }
}

} // namespace
