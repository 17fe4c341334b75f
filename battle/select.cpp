/*
 * Tracks the selected unit and paints highlights straight into back_buffer, where the next
 * draw_board paints over them. select_unit sets the selection that show_threats reads, and
 * end_move finishes by clearing it.
 */
#include "battle/select.h"

#include <algorithm>

#include "battle/model.h"
#include "battle/view.h"
#include "platform/draw.h"

namespace {

void highlight_square(int col, int row, int colour_code) {
    int x = square_x(col);
    int y = square_y(row);
    fill_rect(back_buffer, x, y, x + tile_size - 1, y + tile_size - 1,
              colour_from_code(colour_code));
    draw_tile(x, y, board[col][row].unit_type);
}

} // namespace

void select_unit(int col, int row) {
    if (!holds_unit(col, row)) {
        return;
    }
    if (is_enemy_of(col, row, current_player)) {
        show_message("That is an enemy soldier!");
        return;
    }
    selection = {col, row};
    show_threats();
    highlight_square(col, row, colour_selected);
    draw_cursor();
}

int show_threats() {
    // selected_cell requires a selection, so this test comes first.
    if (!has_selection()) {
        return 0;
    }
    int range = selected_cell().attack_range;
    int count = 0;
    board_range within = squares_within(selection.col, selection.row, range);
    for (int row = within.first_row; row <= within.last_row; ++row) {
        for (int col = within.first_col; col <= within.last_col; ++col) {
            if (is_enemy_of(col, row, current_player)) {
                highlight_square(col, row, colour_threatened);
                ++count;
            }
        }
    }
    return count;
}

void deselect_unit() {
    draw_board();
    clear_selection();
}

// Call it once per unit and turn: the count drops without a check that the unit was already done.
void spend_move(int col, int row) {
    board[col][row].moves_left = move_over;
    --units_to_move;
}

// Spending the move first lets the redraw show the unit faded.
void end_move(int col, int row) {
    spend_move(col, row);
    deselect_unit();
}
