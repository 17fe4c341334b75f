#include "platform/input.h"

#include <algorithm>
#include <cstdlib>

#include "platform/build.h"
#include "platform/draw.h"
#include "platform/sources.h"
#include "platform/stop.h"
#include "platform/window.h"
#include "platform/window_wait.h"

int cursor_col = 0;
int cursor_row = 0;
int action_button = action_none;
int quit_requested = 0;
int shoulder_l_held = 0;
int shoulder_r_held = 0;
SDL_Joystick* joystick = nullptr;
volume_handler_fn volume_handler = nullptr;
pause_ended_fn pause_ended = nullptr;
pause_polls_fn scripted_pause_polls = nullptr;
pause_cut_fn scripted_pause_cut = nullptr;
bool rest_on_window = true;

namespace {

void change_volume_by(int step) {
    if (volume_handler != nullptr) {
        volume_handler(step);
    }
}

void press_button(game_button button) {
    switch (button) {
    case game_up:
        --cursor_row;
        break;
    case game_down:
        ++cursor_row;
        break;
    case game_left:
        --cursor_col;
        break;
    case game_right:
        ++cursor_col;
        break;
    case game_a:
        action_button = action_confirm;
        break;
    case game_b:
        action_button = action_back;
        break;
    case game_select:
        action_button = action_end;
        break;
    case game_l:
        shoulder_l_held = 1;
        break;
    case game_r:
        shoulder_r_held = 1;
        break;
    case game_leave:
        quit_requested = 1;
        break;
    case game_volume_up:
        change_volume_by(volume_step);
        break;
    case game_volume_down:
        change_volume_by(-volume_step);
        break;
    default:
        break;
    }
}

// Releasing Select leaves the end action standing; a release of (A) or (B) clears the action,
// whichever of them is still held.
void release_button(game_button button) {
    switch (button) {
    case game_a:
    case game_b:
        action_button = action_none;
        break;
    case game_l:
        shoulder_l_held = 0;
        break;
    case game_r:
        shoulder_r_held = 0;
        break;
    case game_leave:
        quit_requested = 0;
        break;
    default:
        break;
    }
}

// The events that are none of the game's buttons.
void on_other_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == fullscreen_key) {
            toggle_fullscreen();
        }
        break;
    case SDL_VIDEOEXPOSE:
        redraw_exposed_window();
        break;
    case SDL_QUIT:
        stop_requested = 1;
        break;
    default:
        break;
    }
}

int clamped(int value, int last) {
    if (value < 0) {
        return 0;
    }
    if (value > last) {
        return last;
    }
    return value;
}

// Where the window's events come through a connection the program can wait on (X11), it sleeps
// until something arrives there, or for at most ms: a press is then seen the moment it comes, and
// a program waiting for a person hardly wakes at all. Elsewhere, and while a joystick (whose
// events come another way) is open, it looks again every poll_rest_ms.
void rest_for_input(Uint32 ms) {
    if (rest_on_window && joystick == nullptr && wait_for_window_input(ms)) {
        return;
    }
    installed_sources.sleep(std::min(ms, poll_rest_ms));
}

} // namespace

Uint32 current_ticks() {
    return installed_sources.ticks();
}

void apply_button(game_button button, bool down) {
    if (down) {
        press_button(button);
    } else {
        release_button(button);
    }
}

void open_joystick() {
    joystick = SDL_JoystickOpen(0);
    if (joystick != nullptr) {
        joystick_device = pad_device_of(
            SDL_JoystickName(0),
            controller_mode_on(*SDL_Linked_Version(), std::getenv(controller_mode_variable)),
            handheld_build);
    }
    forget_pad_motion();
}

int poll_input() {
    SDL_Event event;
    while (installed_sources.events(&event) != 0) {
        button_press press = press_of(event);
        if (press.button != no_game_button) {
            apply_button(press.button, press.down);
        } else {
            on_other_event(event);
        }
    }
    // Once, after all events, so that several presses in one poll add up first.
    cursor_col = clamped(cursor_col, board_cols - 1);
    cursor_row = clamped(cursor_row, board_rows - 1);
    if (shoulder_l_held == 1 && shoulder_r_held == 1) {
        quit_requested = 1;
    }
    return 0;
}

// Polls every poll_rest_ms, so the cursor, the action state and the volume keys stay live
// throughout, and sleeps in between; the last sleep is cut to the end, so the wait keeps its
// length. The end is computed in the tick counter's own unsigned 32-bit arithmetic.
void wait_polling(Uint32 ms) {
    long scripted = scripted_pause_polls != nullptr ? scripted_pause_polls() : -1;
    Uint32 end = current_ticks() + std::min(ms, longest_pause_ms);
    long polls = 0;
    for (;;) {
        Uint32 now = current_ticks();
        bool time_over = now >= end;
        bool over = scripted < 0 ? time_over : time_over && polls >= scripted;
        bool cut = scripted >= 0 && scripted_pause_cut != nullptr && scripted_pause_cut();
        if (over || cut || stop_requested != 0) {
            break;
        }
        // A scripted pause makes its polls at once when its time is over before them, and
        // rests out its time after them.
        if (scripted < 0 || polls < scripted) {
            poll_input();
            ++polls;
        }
        if (!time_over) {
            rest_for_input(end - now);
        }
    }
    if (pause_ended != nullptr) {
        pause_ended(polls);
    }
}

void rest_between_polls() {
    rest_for_input(rest_limit_ms);
}

void poll_until(bool (*done)()) {
    for (;;) {
        poll_input();
        if (done() || stop_requested != 0) {
            return;
        }
        rest_between_polls();
    }
}

int clear_input() {
    action_button = action_none;
    quit_requested = 0;
    shoulder_l_held = 0;
    shoulder_r_held = 0;
    return 0;
}
