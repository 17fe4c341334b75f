#include "platform/input.h"

#include <algorithm>

#include "platform/draw.h"
#include "platform/sources.h"
#include "platform/stop.h"
#include "platform/window.h"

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
bool rest_on_window = true;

namespace {

void change_volume_by(int step) {
    if (volume_handler != nullptr) {
        volume_handler(step);
    }
}

void on_key_down(SDLKey key) {
    switch (key) {
    case SDLK_UP:
        --cursor_row;
        break;
    case SDLK_DOWN:
        ++cursor_row;
        break;
    case SDLK_RIGHT:
        ++cursor_col;
        break;
    case SDLK_LEFT:
        --cursor_col;
        break;
    case SDLK_ESCAPE:
        quit_requested = 1;
        break;
    case SDLK_TAB:
        action_button = action_end;
        break;
    case SDLK_x:
        action_button = action_back;
        break;
    case SDLK_z:
        action_button = action_confirm;
        break;
    case SDLK_PAGEUP:
        change_volume_by(volume_step);
        break;
    case SDLK_PAGEDOWN:
        change_volume_by(-volume_step);
        break;
    case SDLK_F11:
        toggle_fullscreen();
        break;
    default:
        break;
    }
}

// Releasing Tab leaves the end action standing; only "z" and "x" clear it.
void on_key_up(SDLKey key) {
    switch (key) {
    case SDLK_z:
    case SDLK_x:
        action_button = action_none;
        break;
    case SDLK_ESCAPE:
        quit_requested = 0;
        break;
    default:
        break;
    }
}

void on_button_down(int button) {
    switch (button) {
    case button_up:
        --cursor_row;
        break;
    case button_left:
        --cursor_col;
        break;
    case button_down:
        ++cursor_row;
        break;
    case button_right:
        ++cursor_col;
        break;
    case button_select:
        action_button = action_end;
        break;
    case button_l:
        shoulder_l_held = 1;
        break;
    case button_r:
        shoulder_r_held = 1;
        break;
    case button_a:
        action_button = action_confirm;
        break;
    case button_b:
        action_button = action_back;
        break;
    case button_volume_up:
        change_volume_by(volume_step);
        break;
    case button_volume_down:
        change_volume_by(-volume_step);
        break;
    default:
        break;
    }
}

void on_button_up(int button) {
    switch (button) {
    case button_a:
    case button_b:
        action_button = action_none;
        break;
    case button_l:
        shoulder_l_held = 0;
        break;
    case button_r:
        shoulder_r_held = 0;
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

void open_joystick() {
    joystick = SDL_JoystickOpen(0);
}

int poll_input() {
    SDL_Event event;
    while (installed_sources.events(&event) != 0) {
        switch (event.type) {
        case SDL_KEYDOWN:
            on_key_down(event.key.keysym.sym);
            break;
        case SDL_KEYUP:
            on_key_up(event.key.keysym.sym);
            break;
        case SDL_JOYBUTTONDOWN:
            on_button_down(event.jbutton.button);
            break;
        case SDL_JOYBUTTONUP:
            on_button_up(event.jbutton.button);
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
    Uint32 end = current_ticks() + ms;
    long polls = 0;
    for (;;) {
        Uint32 now = current_ticks();
        bool time_over = now >= end;
        bool over = scripted < 0 ? time_over : time_over && polls >= scripted;
        if (over || stop_requested != 0) {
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
