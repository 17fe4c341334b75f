#include "screens/title.h"

#include "app/sound.h"
#include "app/startup.h"
#include "battle/model.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/text.h"
#include "screens/credits.h"

namespace {

constexpr int band_height = 20;
constexpr int band_width = 160;
constexpr int band_left = 80;
constexpr int band_top = 210;
constexpr int title_text_w = 160;
constexpr int title_text_h = 72;
constexpr int title_text_left = 80;
constexpr int hint_middle = 160;
constexpr int hint_top = 230;

struct players {
    int dark;
    int light;
};

// Who plays each side after (A) on each option; 1 is the computer, -1 leaves the program.
constexpr players option_players[menu_option_count] = {
    {0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}, {-1, 0},
};

// Returns whether the menu is done.
bool confirm_option(int choice) {
    player_is_cpu[0] = option_players[choice].dark;
    player_is_cpu[1] = option_players[choice].light;
    if (choice != menu_credits) {
        return true;
    }
    show_credits();
    draw_title_page(0);
    present_frame();
    clear_input();
    return false;
}

} // namespace

void draw_title_page(int choice) {
    copy_region(title_picture, back_buffer, 0, 0, 0, 0, screen_width, screen_height);
    copy_region(title_text_picture, back_buffer, 0, 0, title_text_left, 0, title_text_w,
                title_text_h);
    copy_region(options_strip, back_buffer, 0, choice * band_height, band_left, band_top,
                band_width, band_height);
    draw_text_centred(back_buffer, nullptr, "(B) to change, (A) to confirm", hint_middle, hint_top,
                      black_value, -1);
}

void run_title_menu() {
    int menu_choice = 0;
    draw_title_page(menu_choice);
    present_frame();
    bool done = false;
    while (!done) {
        poll_input();
        // The request stays set; the outer loop sees -1 and leaves.
        if (key_state[0] != 0) {
            player_is_cpu[0] = -1;
            done = true;
        }
        if (action_button == action_confirm) {
            done = confirm_option(menu_choice);
            if (!done) {
                menu_choice = 0;
            }
        }
        if (action_button == action_back) {
            // Holding (B) must not run through the options.
            clear_input();
            menu_choice = (menu_choice + 1) % menu_option_count;
            play_sound(sound_chains);
            draw_title_page(menu_choice);
            present_frame();
        }
    }
}
