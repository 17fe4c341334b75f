// The turn loop played through scripted key presses in virtual time: turns ending by
// themselves and by the end button, the back button, the quit request, a game of two computer
// players, and two games in a row starting alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "battle/music.h"
#include "resources/sound.h"
#include "battle/model.h"
#include "flow/turn.h"
#include "battle/view.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/random.h"
#include "tests/support/harness.h"

namespace {

// What the game looked like at the end of one poll.
struct poll_record {
    long poll;
    int player;
    int turn;
    int units_to_move;
    int selected_col;
    bool panel;
    int cursor_col;
    Uint32 time;
};

std::vector<poll_record> records;
long first_poll = 0;
// Run once, at the first poll of a game (inside the Dark's first banner).
void (*set_up_board)() = nullptr;

bool panel_shown() {
    Uint32 black = colour_from_code(0);
    Uint32 white = colour_from_code(3);
    return read_pixel(back_buffer, 80, 80) == black && read_pixel(back_buffer, 240, 160) == black &&
           read_pixel(back_buffer, 81, 81) == white && read_pixel(back_buffer, 239, 159) == white;
}

// Past this many polls a game is stuck: Escape is held and "z" tapped until it ends.
long stuck_after = 20000;

void end_a_stuck_game() {
    static bool reported;
    if (!script_empty()) {
        return;
    }
    if (!reported) {
        reported = true;
        ADD_FAILURE() << "the game was still running after " << stuck_after << " polls";
    }
    script_key(SDLK_ESCAPE, true);
    script_tap_key(SDLK_z, 1, 1);
}

void record_poll() {
    if (set_up_board != nullptr) {
        set_up_board();
        set_up_board = nullptr;
    }
    records.push_back({polls_done - first_poll, current_player, turn_number, units_to_move,
                       selection.col, panel_shown(), cursor_col, virtual_now});
    if (polls_done - first_poll > stuck_after) {
        end_a_stuck_game();
    }
}

// The record of poll n is taken once that poll is done, before its pass acts; an event due
// at poll n arrives in the poll recorded as n + 1, so its effects show from record n + 2.
const poll_record& at_poll(long poll);
const poll_record& after_pass(long event_poll) {
    return at_poll(event_poll + 2);
}

const poll_record& at_poll(long poll) {
    for (const poll_record& r : records) {
        if (r.poll == poll) {
            return r;
        }
    }
    ADD_FAILURE() << "no record of poll " << poll;
    return records.back();
}

// Events due at polls counted from the start of the game.
long last_scripted = 0;
void key_at(long poll, SDLKey key, bool down) {
    script_key(key, down, static_cast<int>(poll - last_scripted));
    last_scripted = poll;
}
void tap_at(long poll, SDLKey key) {
    key_at(poll, key, true);
    key_at(poll + 5, key, false);
}

void open_plain(int col, int row) {
    for (int c = col - 1; c <= col + 1; ++c) {
        for (int r = row - 1; r <= row + 1; ++r) {
            write_pixel(terrain_map, c, r, terrain_plain);
        }
    }
}

class Turn : public ::testing::Test {
  protected:
    void SetUp() override {
        start_headless_game(7);
        poll_limit = polls_done + 400000;
        stuck_after = 20000;
        records.clear();
        last_scripted = 0;
        first_poll = polls_done;
        poll_hook = record_poll;
        player_is_cpu[0] = 0;
        player_is_cpu[1] = 0;
    }
    void TearDown() override {
        set_up_board = nullptr;
        stop_headless_game();
    }
    // Plays until run_game returns; the number of polls it took.
    long play() {
        run_game();
        return polls_done - first_poll;
    }
};

// A Dark Knight under the starting cursor, two Light units far away.
void lone_knight() {
    clear_board();
    board[10][6] = new_unit(1);
    board[19][11] = new_unit(4);
    board[0][0] = new_unit(5);
    open_plain(10, 6);
    open_plain(11, 6);
    units_to_move = 1;
}

TEST_F(Turn, AHumanTurnEndsOnThePassAfterItsLastUnitMoved) {
    set_up_board = lone_knight;
    tap_at(300, SDLK_z); // the Dark's banner
    tap_at(320, SDLK_z); // select the Knight
    tap_at(340, SDLK_RIGHT);
    tap_at(360, SDLK_z);   // step; its only step ends its move
    tap_at(700, SDLK_z);   // the Light's banner
    tap_at(720, SDLK_TAB); // the Light ends its turn at once
    // Tab's release leaves the end state standing, so the next banner takes two presses.
    tap_at(1000, SDLK_z);
    tap_at(1020, SDLK_z);
    tap_at(1040, SDLK_ESCAPE);
    long took = play();
    EXPECT_EQ(1041, took) << "the quit request ends the game at the end of its pass";
    EXPECT_EQ(no_side, winner);
    EXPECT_EQ(1, board[11][6].unit_type);

    EXPECT_EQ(10, after_pass(320).selected_col);
    EXPECT_EQ(11, after_pass(340).cursor_col);
    EXPECT_EQ(-1, after_pass(360).selected_col);
    EXPECT_EQ(0, after_pass(360).units_to_move);
    EXPECT_EQ(0, after_pass(360).player) << "one more pass of the Dark's";
    EXPECT_EQ(1, at_poll(363).player) << "then the Light's banner";
    EXPECT_EQ(2, at_poll(363).units_to_move);
    EXPECT_EQ(1, at_poll(363).turn);
    EXPECT_EQ(1, at_poll(721).player);
    EXPECT_EQ(0, after_pass(720).player);
    EXPECT_EQ(2, after_pass(720).turn);
    EXPECT_EQ(1, after_pass(720).units_to_move);
    EXPECT_EQ(1, board[11][6].moves_left) << "every unit has its movement back on turn 2";
}

// A Dark Knight under the cursor and a Dark Soldier beside it.
void knight_and_soldier() {
    lone_knight();
    board[5][5] = new_unit(0);
    units_to_move = 2;
}

TEST_F(Turn, EndAndBackButtons) {
    set_up_board = knight_and_soldier;
    tap_at(300, SDLK_z);       // the Dark's banner
    tap_at(320, SDLK_z);       // select the Knight
    tap_at(340, SDLK_TAB);     // ignored while a unit is selected
    key_at(360, SDLK_x, true); // ends the Knight's move; still held, it opens its stats
    key_at(600, SDLK_x, false);
    tap_at(620, SDLK_z);    // closes the stats panel
    tap_at(640, SDLK_LEFT); // an empty square
    tap_at(660, SDLK_x);    // does nothing there
    tap_at(900, SDLK_TAB);  // ends the turn with the Soldier still to move
    tap_at(1200, SDLK_z);   // the Light's banner, which Tab's end state holds for one press
    tap_at(1220, SDLK_z);
    tap_at(1240, SDLK_ESCAPE);
    long took = play();
    EXPECT_EQ(1241, took);

    EXPECT_EQ(0, after_pass(340).player);
    EXPECT_EQ(10, after_pass(340).selected_col) << "Tab with a selection does nothing";
    EXPECT_EQ(-1, after_pass(360).selected_col);
    EXPECT_EQ(1, after_pass(360).units_to_move);
    EXPECT_EQ(move_over, board[10][6].moves_left);
    EXPECT_FALSE(after_pass(360).panel);
    EXPECT_TRUE(at_poll(600).panel) << "the stats of the unit under the held button";
    EXPECT_TRUE(at_poll(625).panel) << "the press is not over before its release";
    EXPECT_FALSE(after_pass(625).panel);
    for (long poll = 661; poll <= 900; ++poll) {
        EXPECT_FALSE(at_poll(poll).panel) << poll;
    }
    EXPECT_EQ(0, at_poll(901).player);
    EXPECT_EQ(1, after_pass(900).player) << "the end button ends the turn at once";
    EXPECT_EQ(2, board[5][5].moves_left) << "the Soldier's moves are forfeited, not spent";
}

TEST_F(Turn, HoldingConfirmAfterSelectingKeepsTheUnitSelected) {
    set_up_board = lone_knight;
    tap_at(300, SDLK_z);
    key_at(320, SDLK_z, true);
    key_at(330, SDLK_z, false);
    tap_at(340, SDLK_ESCAPE);
    play();
    EXPECT_EQ(10, after_pass(320).selected_col);
    EXPECT_EQ(10, at_poll(330).selected_col);
    EXPECT_EQ(10, selection.col);
    EXPECT_EQ(1, board[10][6].moves_left);
}

// A Dark Knight under the cursor facing the Light's last unit; the attack will succeed.
void last_enemy_next_door() {
    clear_board();
    board[10][6] = new_unit(1);
    board[11][6] = new_unit(6);
    open_plain(10, 6);
    open_plain(11, 6);
    units_to_move = 1;
    use_scripted_draws({9, 0});
}

TEST_F(Turn, AHumanWinShowsTheVictoryPanelWithoutAnotherBanner) {
    set_up_board = last_enemy_next_door;
    tap_at(300, SDLK_z); // the Dark's banner
    tap_at(320, SDLK_z); // select the Knight
    tap_at(340, SDLK_RIGHT);
    tap_at(360, SDLK_z);  // attack: 700 ms, then the kill
    tap_at(1600, SDLK_z); // the victory panel
    long took = play();
    EXPECT_EQ(1606, took) << "run_game returns once the press is released";
    EXPECT_EQ(side_dark, winner);
    EXPECT_EQ(1, board[11][6].unit_type) << "the Knight moved into the square";
    for (const poll_record& r : records) {
        EXPECT_EQ(side_dark, r.player) << "no banner of the Light's";
    }
    // The attack's 700 ms and the victory's 350 ms pass before the panel shows.
    Uint32 attacked = after_pass(360).time;
    Uint32 first_panel = 0;
    for (const poll_record& r : records) {
        if (r.poll > 360 && r.panel) {
            first_panel = r.time;
            break;
        }
    }
    EXPECT_GE(first_panel - attacked, 1050u);
    EXPECT_LT(first_panel - attacked, 1100u);
    EXPECT_TRUE(at_poll(1500).panel);
}

TEST_F(Turn, TwoComputerPlayersPlayToTheVictoryPanel) {
    player_is_cpu[0] = 1;
    player_is_cpu[1] = 1;
    stuck_after = 20000000;
    poll_limit = polls_done + 2 * stuck_after;
    // Nothing is pressed until a side has won and a panel shows: the banners pass by
    // themselves, and the victory panel is the one that waits.
    static bool victory_scripted;
    victory_scripted = false;
    poll_hook = [] {
        if (winner != no_side && panel_shown() && script_empty()) {
            victory_scripted = true;
            script_tap_key(SDLK_z, 10, 5);
        }
        if (polls_done - first_poll > stuck_after) {
            end_a_stuck_game();
        }
    };
    play();
    EXPECT_TRUE(victory_scripted);
    ASSERT_NE(no_side, winner);
    current_player = 1 - winner;
    EXPECT_EQ(0, count_side_units()) << "the loser has no unit left";
    EXPECT_TRUE(panel_shown()) << "the victory panel stays in back_buffer";
}

// How a game looks when its battlefield is about to be generated.
struct start_state {
    int cursor_col, cursor_row;
    int selected_col;
    int turn, player, winner;
    int mood;
    std::string message;
};
std::vector<start_state> starts;
bool probe_armed = false;

int probing_rand() {
    if (probe_armed) {
        probe_armed = false;
        starts.push_back({cursor_col, cursor_row, selection.col, turn_number, current_player,
                          winner, music_mood, message_line});
    }
    return std::rand();
}

void knights_face_to_face() {
    lone_knight();
    board[11][6] = new_unit(5);
}

TEST_F(Turn, TwoGamesInARowStartAlike) {
    source_table probing = installed_sources;
    probing.draws = probing_rand;
    install_sources(probing);
    starts.clear();
    // The first game ends on turn 2, the Light to move, with a Light unit selected.
    set_up_board = knights_face_to_face;
    probe_armed = true;
    tap_at(300, SDLK_z);
    tap_at(320, SDLK_TAB);
    tap_at(600, SDLK_z);
    tap_at(620, SDLK_z);
    tap_at(640, SDLK_TAB);
    tap_at(900, SDLK_z);
    tap_at(920, SDLK_z);
    tap_at(940, SDLK_TAB);
    tap_at(1200, SDLK_z);
    tap_at(1220, SDLK_z);
    tap_at(1240, SDLK_RIGHT);
    tap_at(1260, SDLK_z);
    tap_at(1280, SDLK_ESCAPE);
    play();
    EXPECT_EQ(1, current_player);
    EXPECT_EQ(2, turn_number);
    EXPECT_EQ(11, selection.col);
    clear_input();
    // The second game is left at once.
    first_poll = polls_done;
    last_scripted = 0;
    probe_armed = true;
    tap_at(300, SDLK_z);
    tap_at(320, SDLK_ESCAPE);
    play();
    ASSERT_EQ(2u, starts.size());
    for (const start_state& s : starts) {
        EXPECT_EQ(10, s.cursor_col);
        EXPECT_EQ(6, s.cursor_row);
        EXPECT_EQ(-1, s.selected_col);
        EXPECT_EQ(1, s.turn);
        EXPECT_EQ(side_dark, s.player);
        EXPECT_EQ(no_side, s.winner);
        EXPECT_EQ(mood_balanced, s.mood);
        EXPECT_EQ("Welcome to the battle!", s.message);
    }
}

} // namespace
