#include "flow/turn.h"

#include "ai/computer.h"
#include "battle/music.h"
#include "battle/generate.h"
#include "battle/model.h"
#include "battle/rules.h"
#include "battle/select.h"
#include "battle/view.h"
#include "flow/record.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/stop.h"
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
    if (action_button == action_confirm && !side_is_computer(current_player)) {
        confirm();
    }
    if (action_button == action_back && !side_is_computer(current_player)) {
        back();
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
    if (key_state[0] != 0 || stop_requested != 0) {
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

void run_game() {
    recording_game_begins();
    set_up_game();
    for (;;) {
        units_to_move = count_side_units();
        recording_turn_starts();
        show_turn_banner();
        turn_end end = play_turn();
        if (end.game_over) {
            // A stop asked for by the system ends the program without the victory panel.
            if (winner != no_side && stop_requested == 0) {
                recording_victory_shows();
                show_victory();
            }
            recording_game_ends();
            return;
        }
        pass_turn();
    }
}
