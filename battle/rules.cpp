/*
 * Resolves what the selected unit does with a chosen target square. move_or_attack sorts the
 * target by side, distance and terrain, then hands over to a helper that steps, clears a forest or
 * attacks. Each helper changes the board, takes the selection along when the unit moves, and
 * closes with end_move, except that a step may leave the unit selected to go on.
 */
#include "battle/rules.h"

#include "resources/sound.h"
#include "resources/catalogue.h"
#include "battle/castles.h"
#include "battle/model.h"
#include "battle/select.h"
#include "battle/view.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/random.h"

namespace {

// The Water tile doubles as the flash over a square under attack or being cleared.
constexpr int flash_tile = 11;
constexpr Uint32 action_pause_ms = 700;
constexpr int archer_kind = 2;
constexpr int mage_kind = 3;

// Copies the whole cell, so moves_left travels with the unit and whatever stood on the target is
// overwritten. The two squares must differ, or the unit would be erased.
void move_unit(int from_col, int from_row, int to_col, int to_row) {
    board[to_col][to_row] = board[from_col][from_row];
    board[from_col][from_row] = empty_cell;
}

void step(int from_col, int from_row, int col, int row) {
    move_unit(from_col, from_row, col, row);
    play_sound(sound_step);
    show_message("%s", "");
    --board[col][row].moves_left;
    selection = {col, row};
    check_castles();
    check_victory();
    int threats = show_threats();
    // With 0 moves left a unit can still attack, so it stays selected while an enemy is in range.
    // From moves_left 2, the first step leaves 1 and keeps it selected; the second leaves 0 and
    // ends its move unless there are threats.
    if (threats > 0 || board[col][row].moves_left > 0) {
        select_unit(col, row);
        if (!side_is_computer(current_player) && board[col][row].moves_left <= 0 &&
            show_threats() > 0) {
            show_message("Attack enemy, or press (B)");
            // show_message has redrawn the board over the highlights, so they are painted again.
            show_threats();
        }
        return;
    }
    end_move(col, row);
}

void clear_forest(int from_col, int from_row, int col, int row) {
    draw_tile(square_x(col), square_y(row), flash_tile);
    play_sound(sound_step);
    present_frame();
    wait_polling(action_pause_ms);
    int unit_col = from_col;
    int unit_row = from_row;
    if (contest(2 * board[from_col][from_row].attack, 1) == 1) {
        write_pixel(terrain_map, col, row, terrain_plain);
        move_unit(from_col, from_row, col, row);
        unit_col = col;
        unit_row = row;
        selection = {col, row};
        check_castles();
        check_victory();
    }
    end_move(unit_col, unit_row);
}

Mix_Chunk* attack_sound(int distance, int unit_type) {
    if (distance == 1) {
        return sound_hit;
    }
    if (unit_type % 4 == archer_kind) {
        return sound_arrow;
    }
    if (unit_type % 4 == mage_kind) {
        return sound_fireball;
    }
    return nullptr;
}

void attack(int from_col, int from_row, int col, int row, int distance) {
    // Two pixels lower than the square, so the flash overlaps the square below.
    draw_tile(square_x(col), square_y(row) + 2, flash_tile);
    present_frame();
    Mix_Chunk* sound = attack_sound(distance, board[from_col][from_row].unit_type);
    if (sound != nullptr) {
        play_sound(sound);
    }
    wait_polling(action_pause_ms);
    int unit_col = from_col;
    int unit_row = from_row;
    if (contest(board[from_col][from_row].attack, board[col][row].defence) == 1) {
        show_message("The enemy was killed!");
        if (distance == 1) {
            move_unit(from_col, from_row, col, row);
            unit_col = col;
            unit_row = row;
            selection = {col, row};
            check_castles();
        } else {
            board[col][row] = empty_cell;
        }
    }
    // After a win at distance 1 the unit stands on the target square; passing the old one would
    // mark an emptied square as move_over.
    end_move(unit_col, unit_row);
    check_victory();
}

} // namespace

void move_or_attack(int col, int row) {
    const cell& unit = selected_cell();
    int from_col = selection.col;
    int from_row = selection.row;
    int distance = board_distance(from_col, from_row, col, row);
    if (distance == 0) {
        return;
    }
    int own_side = unit.unit_type / 4;
    if (side_at(col, row) == own_side) {
        return;
    }
    if (is_enemy_of(col, row, own_side) && distance <= unit.attack_range) {
        attack(from_col, from_row, col, row, distance);
        return;
    }
    if (unit.moves_left <= 0) {
        end_move(from_col, from_row);
        return;
    }
    if (distance > 1) {
        return;
    }
    int terrain = terrain_at(col, row);
    if (terrain == terrain_plain || terrain == terrain_grasslands) {
        step(from_col, from_row, col, row);
    } else if (terrain == terrain_forest) {
        clear_forest(from_col, from_row, col, row);
    }
}

// Multiplies each strength by a factor from 1 to 10 and gives 1 only if a is strictly ahead. For
// contest(1, 2) with draws 13 and 21, both products are 4, and the tie goes to b.
int contest(int a, int b) {
    int r1 = draw_random();
    int r2 = draw_random();
    return a * (1 + r1 % 10) > b * (1 + r2 % 10) ? 1 : 0;
}

void check_victory() {
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            if (is_enemy_of(col, row, current_player)) {
                return;
            }
        }
    }
    winner = current_player;
}
