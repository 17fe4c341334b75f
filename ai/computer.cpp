#include "ai/computer.h"

#include <algorithm>

#include "battle/rules.h"
#include "battle/select.h"
#include "battle/view.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/stop.h"

square ai_target = {-1, -1};

namespace {

// How long the player sees each decision.
constexpr Uint32 unit_shown_ms = 300;
constexpr Uint32 step_shown_ms = 200;
constexpr Uint32 attack_pause_ms = 200;

constexpr int max_passes = 9;
constexpr int max_steps_per_visit = 8;

constexpr int castle_of_enemy_score = 35;
constexpr int neutral_castle_score = 30;
constexpr int unit_score_base = 20;
constexpr int unit_value_weight = 4;

// Soldier 1, Knight 2, Archer 3, Mage 4.
int unit_value(int type) {
    return type % 4 + 1;
}

int sign_of(int n) {
    return (n > 0) - (n < 0);
}

// Only the first half of end_move: the unit stays selected and on screen as it was until
// process_unit redraws the board and deselects it, after its last pause.
void spend_selected_move() {
    spend_move(selection.col, selection.row);
}

int direction_index(int dx, int dy) {
    for (int k = 0; k < 8; ++k) {
        if (direction_ring[k].dx == dx && direction_ring[k].dy == dy) {
            return k;
        }
    }
    return -1;
}

int enemy_castle_code() {
    return terrain_dark_castle + (1 - current_player);
}

int terrain_score(int code, int distance) {
    if (code == terrain_neutral_castle) {
        return neutral_castle_score - distance;
    }
    if (code == enemy_castle_code()) {
        return castle_of_enemy_score - distance;
    }
    return 0;
}

int square_score(int col, int row, int distance) {
    if (is_enemy_of(col, row, current_player)) {
        return (unit_score_base - distance) / 2 +
               unit_value_weight * unit_value(board[col][row].unit_type);
    }
    return terrain_score(terrain_at(col, row), distance);
}

void attack_phase() {
    if (choose_attack_target() != 0) {
        wait_polling(attack_pause_ms);
        move_or_attack(ai_target.col, ai_target.row);
        if (has_selection()) {
            selected_cell().moves_left = move_over;
        }
    } else {
        // Only marked over, not counted: a unit left without steps or targets does not lower
        // units_to_move, so the turn may take further passes, up to their limit.
        selected_cell().moves_left = move_over;
    }
}

// Walks the selected unit until its move is over, at most a fixed number of times per visit.
void walk_selected_unit() {
    for (int repetition = 0; repetition < max_steps_per_visit; ++repetition) {
        if (winner != no_side || !has_selection() || stop_requested != 0) {
            return;
        }
        if (selected_cell().moves_left == 0) {
            attack_phase();
            return;
        }
        choose_destination();
        if (ai_target.col == -1) {
            // Only when the other side has no unit left: nothing to walk towards.
            spend_selected_move();
            present_frame();
            wait_polling(step_shown_ms);
            return;
        }
        step_towards_target();
        present_frame();
        wait_polling(step_shown_ms);
    }
}

// Returns false when the players asked to quit while the unit was shown selected, or when a
// stop was asked for: the turn ends there.
bool process_unit(int col, int row) {
    select_unit(col, row);
    present_frame();
    wait_polling(unit_shown_ms);
    if (quit_requested != 0 || stop_requested != 0) {
        return false;
    }
    walk_selected_unit();
    present_frame();
    draw_board();
    deselect_unit();
    return stop_requested == 0;
}

bool waits_to_move(int col, int row) {
    if (winner != no_side || !holds_unit(col, row)) {
        return false;
    }
    return board[col][row].moves_left != move_over && side_at(col, row) == current_player;
}

} // namespace

// Each side starts at the enemy's edge of the board, so its most advanced units move first.
void computer_turn() {
    int passes = 0;
    do {
        for (int j = 0; j < board_cols; ++j) {
            int col = current_player == side_dark ? board_cols - 1 - j : j;
            for (int row = 0; row < board_rows; ++row) {
                if (waits_to_move(col, row) && !process_unit(col, row)) {
                    return;
                }
            }
        }
        ++passes;
    } while (units_to_move != 0 && passes < max_passes);
}

void choose_destination() {
    ai_target = {-1, -1};
    int best = 0;
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            int distance = board_distance(selection.col, selection.row, col, row);
            int score = square_score(col, row, distance);
            if (score > best) {
                ai_target = {col, row};
                best = score;
            }
        }
    }
}

int choose_attack_target() {
    ai_target = {-1, -1};
    int best = 0;
    int count = 0;
    int reach = selected_cell().attack_range;
    board_range within = squares_within(selection.col, selection.row, reach);
    for (int row = within.first_row; row <= within.last_row; ++row) {
        for (int col = within.first_col; col <= within.last_col; ++col) {
            if (!is_enemy_of(col, row, current_player)) {
                continue;
            }
            int value = unit_value(board[col][row].unit_type);
            ++count;
            if (value > best) {
                ai_target = {col, row};
                best = value;
                // The draw is made although it decides nothing, so the random sequence is kept.
                draw_random();
            } else if (value == best && draw_random() % 2 == 0) {
                ai_target = {col, row};
            }
        }
    }
    return count >= 1 ? 1 : 0;
}

int step_towards_target() {
    int col = selection.col;
    int row = selection.row;
    int dx = sign_of(ai_target.col - col);
    int dy = sign_of(ai_target.row - row);
    if (dx == 0 && dy == 0) {
        spend_selected_move();
        return 0;
    }
    int k = direction_index(dx, dy);
    if (can_enter(col + dx, row + dy) != 0) {
        move_or_attack(col + dx, row + dy);
        return 1;
    }
    // Two tries at a neighbour of the direct direction, both counted from it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int side_step = draw_random() % 2 != 0 ? (k + 1) % 8 : (k + 7) % 8;
        int target_col = col + direction_ring[side_step].dx;
        int target_row = row + direction_ring[side_step].dy;
        if (can_enter(target_col, target_row) != 0) {
            move_or_attack(target_col, target_row);
            return 1;
        }
    }
    end_move(col, row);
    return 0;
}

int can_enter(int col, int row) {
    if (!on_board(col, row)) {
        return 0;
    }
    if (holds_unit(col, row)) {
        return is_enemy_of(col, row, current_player) ? 1 : 0;
    }
    int code = terrain_at(col, row);
    return code >= terrain_plain && code <= terrain_forest ? 1 : 0;
}
