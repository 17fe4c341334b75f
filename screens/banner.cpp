#include "screens/banner.h"

#include "resources/sound.h"
#include "resources/catalogue.h"
#include "battle/model.h"
#include "battle/music.h"
#include "battle/view.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/text.h"
#include "screens/panel.h"

namespace {

constexpr Uint32 banner_pause_ms = 150;
constexpr Uint32 computer_banner_ms = 750;
constexpr Uint32 victory_pause_ms = 350;

constexpr double side_line = 0.4;
constexpr double second_line = 0.5;
constexpr double prompt_line = 0.6;

// The side names go in as formats of their own, without arguments.
void draw_side_line(int side) {
    draw_text_centred_formatted(back_buffer, nullptr, panel_centre_x(), panel_line_y(side_line),
                                black_value, colour_white,
                                side == side_dark ? "** The Dark **" : "-- The Light --");
}

} // namespace

void show_turn_banner() {
    // An empty top bar; the empty text goes through "%s" since an empty format draws a warning.
    show_message("%s", "");
    // Asked to stop in the pause: no panel, the game ends.
    if (!open_panel_after(banner_pause_ms)) {
        return;
    }
    update_battle_music();
    draw_side_line(current_player);
    draw_text_centred_formatted(back_buffer, nullptr, panel_centre_x(), panel_line_y(second_line),
                                black_value, colour_white, "Turn: %d", turn_number);
    bool human = !side_is_computer(current_player);
    if (human) {
        draw_text_centred_formatted(back_buffer, nullptr, panel_centre_x(),
                                    panel_line_y(prompt_line), black_value, colour_white,
                                    "Press (A)");
    }
    present_frame();
    if (human) {
        wait_for_fresh_press();
    } else {
        wait_polling(computer_banner_ms);
    }
    draw_board();
    present_frame();
}

// The panel stays in back_buffer until the title page is drawn over it.
void show_victory() {
    // Asked to stop in the pause: the program ends without the panel.
    if (!open_panel_after(victory_pause_ms)) {
        return;
    }
    draw_side_line(winner);
    draw_text_centred_formatted(back_buffer, nullptr, panel_centre_x(), panel_line_y(second_line),
                                black_value, colour_white, "Are Victorious!");
    present_frame();
    play_sound(sound_gameover);
    wait_for_fresh_press();
}
