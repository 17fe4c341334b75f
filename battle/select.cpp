#include "battle/select.h"

#include <algorithm>

#include "battle/model.h"
#include "battle/view.h"
#include "platform/draw.h"

namespace {

constexpr int selected_colour = 2;
constexpr int threatened_colour = 1;

void highlight_square(int col, int row, int colour_code) {
    int x = col * tile_size;
    int y = row * tile_size + board_top;
    fill_rect(back_buffer, x, y, x + tile_size - 1, y + tile_size - 1,
              colour_from_code(colour_code));
    draw_tile(x, y, board[col][row].unit_type);
}

} // namespace

void select_unit(int col, int row) {
    if (!holds_unit(col, row)) {
        return;
    }
    if (side_at(col, row) != current_player) {
        show_message("That is an enemy soldier!");
        return;
    }
    selection = {col, row};
    show_threats();
    highlight_square(col, row, selected_colour);
    draw_cursor();
}

int show_threats() {
    if (selection.col == -1) {
        return 0;
    }
    int range = board[selection.col][selection.row].attack_range;
    int count = 0;
    for (int row = std::max(selection.row - range, 0);
         row <= std::min(selection.row + range, board_rows - 1); ++row) {
        for (int col = std::max(selection.col - range, 0);
             col <= std::min(selection.col + range, board_cols - 1); ++col) {
            if (holds_unit(col, row) && side_at(col, row) != current_player) {
                highlight_square(col, row, threatened_colour);
                ++count;
            }
        }
    }
    return count;
}

void deselect_unit() {
    draw_board();
    selection.col = -1;
}
