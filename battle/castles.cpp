/*
 * Hands the castles around the selected unit to current_player and may place a new unit beside
 * each one taken. check_castles scans the squares round selection and calls capture for each
 * castle that can_capture accepts, so selection must name a square on the board. The closing
 * sounds, the reselection and the pause come once, after the scan, however many castles fell.
 */
#include "battle/castles.h"

#include <algorithm>

#include "resources/sound.h"
#include "resources/catalogue.h"
#include "battle/model.h"
#include "battle/select.h"
#include "battle/view.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/random.h"

namespace {

constexpr Uint32 capture_pause_ms = 300;
constexpr Uint32 reinforcement_pause_ms = 600;

bool can_capture(int terrain) {
    return terrain == terrain_neutral_castle ||
           (terrain == terrain_light_castle && current_player == side_dark) ||
           (terrain == terrain_dark_castle && current_player == side_light);
}

// A reinforcement stands on open ground only, never on another unit.
bool takes_reinforcement(int col, int row) {
    if (!on_board(col, row) || holds_unit(col, row)) {
        return false;
    }
    int terrain = terrain_at(col, row);
    return terrain == terrain_plain || terrain == terrain_grasslands;
}

// Takes the castle and returns whether a reinforcement arrived with it.
bool capture(int castle_col, int castle_row) {
    // Both draws are made even when no unit can arrive, so a capture uses two draws, or three with
    // a reinforcement.
    int r1 = draw_random();
    int r2 = draw_random();
    write_pixel(terrain_map, castle_col, castle_row,
                static_cast<Uint32>(terrain_dark_castle + current_player));
    show_message("Castle captured!");
    // Remainders 0, 1 and 2 become -1, 0 and 1. Two zero offsets hit the castle itself, whose
    // terrain takes_reinforcement refuses.
    int col = castle_col + r1 % 3 - 1;
    int row = castle_row + r2 % 3 - 1;
    if (!takes_reinforcement(col, row)) {
        return false;
    }
    // For the light side a draw of 6 gives 2 + 4 = 6.
    int unit_type = draw_random() % 4 + 4 * current_player;
    board[col][row] = new_unit(unit_type);
    ++units_to_move;
    return true;
}

} // namespace

void check_castles() {
    draw_board();
    int unit_col = selection.col;
    int unit_row = selection.row;
    bool captured = false;
    bool reinforced = false;
    board_range within = squares_within(unit_col, unit_row, 1);
    for (int row = within.first_row; row <= within.last_row; ++row) {
        for (int col = within.first_col; col <= within.last_col; ++col) {
            if (can_capture(terrain_at(col, row))) {
                captured = true;
                if (capture(col, row)) {
                    reinforced = true;
                }
            }
        }
    }
    if (reinforced) {
        show_message("Reinforcements have arrived!");
        play_sound(sound_spawn);
    }
    if (!captured) {
        return;
    }
    play_sound(sound_castle);
    select_unit(unit_col, unit_row);
    present_frame();
    wait_polling(reinforced ? reinforcement_pause_ms : capture_pause_ms);
    draw_board();
}
