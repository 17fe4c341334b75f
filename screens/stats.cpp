/*
 * Shows the unit of one board cell on a panel until a fresh press, then brings the board back. The
 * panel goes straight into back_buffer, so the board must be drawn again before the turn goes on.
 */
#include "screens/stats.h"

#include "battle/model.h"
#include "battle/view.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/text.h"
#include "screens/panel.h"

namespace {

constexpr Uint32 stats_pause_ms = 150;

// Fractions of back_buffer's height, with a double gap under the name: at a height of 240 the tops
// are 84, 108, 120, 132 and 144.
constexpr double name_line = 0.35;
constexpr double attack_line = 0.45;
constexpr double defence_line = 0.5;
constexpr double movement_line = 0.55;
constexpr double range_line = 0.6;

} // namespace

// The cell's own values: a unit whose move is over shows its -1 as its movement.
void show_unit_stats(int col, int row) {
    // Asked to stop in the pause: no panel, the game ends.
    if (!open_panel_after(stats_pause_ms)) {
        return;
    }
    // The cell must lie on the board and its unit_type must have an entry in unit_names.
    const cell& unit = board[col][row];
    int x = panel_centre_x();
    draw_text_centred_formatted(back_buffer, nullptr, x, panel_line_y(name_line), black_value,
                                colour_white, "%s", unit_names[unit.unit_type]);
    draw_text_centred_formatted(back_buffer, nullptr, x, panel_line_y(attack_line), black_value,
                                colour_white, "Attack: %d", unit.attack);
    draw_text_centred_formatted(back_buffer, nullptr, x, panel_line_y(defence_line), black_value,
                                colour_white, "Defence: %d", unit.defence);
    draw_text_centred_formatted(back_buffer, nullptr, x, panel_line_y(movement_line), black_value,
                                colour_white, "Movement: %d", unit.moves_left);
    draw_text_centred_formatted(back_buffer, nullptr, x, panel_line_y(range_line), black_value,
                                colour_white, "Attack Range: %d", unit.attack_range);
    present_frame();
    wait_for_fresh_press();
    // Covers the panel, which would otherwise stay in the next frame shown.
    draw_board();
    present_frame();
}
