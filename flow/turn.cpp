#include "flow/turn.h"

#include "ai/computer.h"
#include "battle/game_text.h"
#include "battle/generate.h"
#include "battle/music.h"
#include "battle/model.h"
#include "battle/rules.h"
#include "battle/select.h"
#include "battle/view.h"
#include "flow/hooks.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/stop.h"
#include "resources/sound.h"
#include "screens/banner.h"
#include "screens/stats.h"

int last_cursor_col = 0;
int last_cursor_row = 0;

namespace {

constexpr int start_cursor_col = 10;
constexpr int start_cursor_row = 6;

const char* yes_no(int flag) {
    return flag == 1 ? "yes" : "no";
}

} // namespace

void set_up_game() {
    log_line("New game started.");
    log_line("P1 is cpu: %s", yes_no(player_is_cpu[0]));
    log_line("P2 is cpu: %s", yes_no(player_is_cpu[1]));
    start_battle_music();
    show_message("Welcome to the battle!");
    cursor_row = start_cursor_row;
    clear_selection();
    turn_number = 1;
    cursor_col = start_cursor_col;
    current_player = side_dark;
    winner = no_side;
    // As in the program's first game: the banner counts them, and the game's text written
    // before it (the recording's start) must not hold the count the last game left.
    units_to_move = 0;
    clear_board();
    generate_battlefield();
    clear_surface(back_buffer, colour_from_code(colour_black));
    draw_board();
}

namespace {

void confirm() {
    if (!has_selection()) {
        select_unit(cursor_col, cursor_row);
        return;
    }
    move_or_attack(cursor_col, cursor_row);
    clear_input();
}

void back() {
    if (has_selection()) {
        end_move(selection.col, selection.row);
    } else if (holds_unit(cursor_col, cursor_row)) {
        show_unit_stats(cursor_col, cursor_row);
    }
}

} // namespace

turn_end play_pass() {
    turn_end end{false, false};
    last_cursor_col = cursor_col;
    last_cursor_row = cursor_row;
    poll_input();
    if (units_to_move <= 0) {
        end.turn_over = true;
    }
    if (winner != no_side) {
        end.game_over = true;
    }
    if (side_is_computer(current_player)) {
        computer_turn();
        end.turn_over = true;
    }
    draw_status_line(cursor_col, cursor_row);
    bool acted = false;
    if (action_button == action_confirm && !side_is_computer(current_player)) {
        confirm();
        acted = true;
    }
    if (action_button == action_back && !side_is_computer(current_player)) {
        back();
        acted = true;
    }
    if (acted) {
        tell_action_taken();
    }
    if (action_button == action_end && !side_is_computer(current_player) && !has_selection()) {
        end.turn_over = true;
    }
    if (cursor_col != last_cursor_col || cursor_row != last_cursor_row) {
        draw_board();
        // The redraw wiped the threat highlights.
        if (has_selection()) {
            show_threats();
        }
    }
    present_frame();
    if (quit_requested != 0 || stop_requested != 0) {
        end.game_over = true;
    }
    return end;
}

namespace {

// The passes of one side's turn. Only a human's turn takes more than one pass (the computer
// plays its whole turn in one), so the game rests between passes only while a person thinks.
turn_end play_turn() {
    // Asked to stop during the banner.
    if (stop_requested != 0) {
        return {false, true};
    }
    for (;;) {
        turn_end end = play_pass();
        if (end.turn_over || end.game_over) {
            return end;
        }
        rest_between_polls();
    }
}

} // namespace

void pass_turn() {
    if (current_player == side_dark) {
        current_player = side_light;
        return;
    }
    current_player = side_dark;
    ++turn_number;
    reset_moves();
}

namespace {

// The side turns from where the game stands: before a turn's banner, or among its passes.
void play_game(int phase) {
    bool banner_due = phase == phase_banner;
    for (;;) {
        if (banner_due) {
            units_to_move = count_side_units();
            tell_turn_starts();
            show_turn_banner();
        }
        banner_due = true;
        turn_end end = play_turn();
        if (end.game_over) {
            // A stop asked for by the system ends the program without the victory panel.
            if (winner != no_side && stop_requested == 0) {
                tell_victory_shows();
                show_victory();
            }
            tell_game_ends();
            return;
        }
        pass_turn();
    }
}

} // namespace

void run_game() {
    set_up_game();
    tell_game_begins(phase_banner);
    play_game(phase_banner);
}

void set_up_saved_game(const game_state& state) {
    log_line("Saved game continued.");
    put_back_game(state);
}

void put_back_game(const game_state& state) {
    if (!restore_game(state)) {
        log_line("It was saved with another random generator (%s); it goes on with a fresh seed.",
                 state.generator.c_str());
    }
    play_mood_music(state.music_mood);
    change_volume(0);
    show_message("%s", "");
    clear_surface(back_buffer, colour_from_code(colour_black));
    // Drawn as the selection was made: the board without it, then the selection over it (its
    // threats, the unit highlighted, the moving cursor over the plain one).
    square chosen = selection;
    clear_selection();
    draw_board();
    if (chosen.col != -1) {
        select_unit(chosen.col, chosen.row);
    }
}

void continue_game(const game_state& state) {
    set_up_saved_game(state);
    tell_game_begins(state.phase);
    play_game(state.phase);
}

void play_recorded_game(const game_state& state) {
    log_line("Recorded game watched.");
    put_back_game(state);
    play_game(state.phase);
}
