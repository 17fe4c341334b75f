#include "app/program.h"

#include <cstdio>
#include <unistd.h>

#include "app/meeting.h"
#include "app/startup.h"
#include "battle/model.h"
#include "flow/menu.h"
#include "flow/recording.h"
#include "flow/saving.h"
#include "flow/turn.h"
#include "flow/watch.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/places.h"
#include "platform/stop.h"
#include "platform/system.h"
#include "resources/catalogue.h"
#include "resources/sound.h"
#include "screens/saved.h"
#include "screens/watching.h"

std::string watch_at_start;

namespace {

constexpr const char* another_copy_message =
    "Corvanth is already running in this folder. This copy keeps no log, saved game or "
    "recording.";

// Looped for ever, from its beginning.
void start_title_music() {
    if (!play_tune(title_music)) {
        exit_with_error("Unable to play music: %s", sdl_error());
    }
}

// The saved game, offered over the title page; returns whether it was played.
bool offer_saved_game() {
    game_state state{};
    if (!choose_saved_game(state)) {
        return false;
    }
    halt_tune();
    continue_game(state);
    return true;
}

// Whatever is left from the screen just closed, a quit request included, must not carry over
// into the title menu.
void back_to_title() {
    poll_input();
    clear_input();
    start_title_music();
}

} // namespace

void run_program() {
    catch_stop_signals();
    startup_game();
    recordings_folder = recordings_folder_name;
    if (another_copy_running) {
        std::fprintf(stderr, "%s\n", another_copy_message);
        show_watch_message(another_copy_message);
    }
    if (!watch_at_start.empty()) {
        watch_and_tell(watch_at_start);
    }
    start_title_music();
    change_volume(0);
    // Said once, before any game is played that could not be kept.
    if (!unwritable_folder.empty()) {
        show_unkept_games();
    }
    bool leaving = stop_requested != 0;
    if (!leaving && network_at_start.role != network_none) {
        play_wished_network_game(network_at_start);
        leaving = stop_requested != 0;
        if (!leaving) {
            back_to_title();
        }
    } else if (!leaving && saving_enabled && offer_saved_game()) {
        leaving = stop_requested != 0;
        if (!leaving) {
            back_to_title();
        }
    }
    while (!leaving) {
        run_title_menu();
        leaving = player_is_cpu[0] == choice_leave;
        if (player_is_cpu[0] == choice_watch && stop_requested == 0) {
            halt_tune();
            watch_and_tell(latest_recording());
        } else if (!leaving && stop_requested == 0) {
            halt_tune();
            run_game();
        }
        // Asked to stop, in the menu or in a game: straight to the shut-down.
        if (stop_requested != 0) {
            break;
        }
        back_to_title();
    }
    shutdown_game();
}

void hand_over_to_menu() {
    // The menu program expects its own directory; execl has an absolute path, so it is tried
    // even when the directory cannot be entered.
    int entered = chdir(handheld_menu_directory);
    static_cast<void>(entered);
    execl(handheld_menu_program, handheld_menu_program, static_cast<char*>(nullptr));
}
