#include "flow/menu.h"

#include "battle/model.h"
#include "flow/recording.h"
#include "platform/input.h"
#include "platform/stop.h"
#include "platform/window.h"
#include "resources/catalogue.h"
#include "resources/sound.h"
#include "screens/credits.h"
#include "screens/title.h"

namespace {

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

void run_title_menu() {
    int menu_choice = 0;
    draw_title_page(menu_choice);
    present_frame();
    bool done = false;
    while (!done && stop_requested == 0) {
        poll_input();
        // The request stays set; the outer loop sees -1 and leaves.
        if (quit_requested != 0) {
            player_is_cpu[0] = choice_leave;
            done = true;
        }
        // The last game again, without a band of its own among the options. With none recorded,
        // the press is spent, so that the folder is not looked through again at every poll.
        if (action_button == action_end && !done) {
            if (latest_recording().empty()) {
                action_button = action_none;
            } else {
                player_is_cpu[0] = choice_watch;
                done = true;
            }
        }
        if (action_button == action_confirm && !done) {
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
        if (!done) {
            rest_between_polls();
        }
    }
}
