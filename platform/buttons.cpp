/*
 * Turns SDL events into presses of the game's buttons and back, and names those buttons for text
 * files. Events enter through poll_pad_event, where read_pad_motion turns stick and hat motion
 * into pad_motion_event or drops it; press_of then reads the result, trying player_rows before
 * button_table. The last stick zones and hat bits are kept here between events, so each motion
 * must be read once and in order. joystick_device decides which rows and which motions count.
 */
#include "platform/buttons.h"

#include <cctype>
#include <cstdlib>
#include <iterator>

namespace {

// By game_button. Recordings keep these names: once written, a name never changes.
constexpr const char* button_names[] = {
    "up",     "down", "left", "right", "a",         "b",
    "select", "l",    "r",    "leave", "volume-up", "volume-down",
};
static_assert(std::size(button_names) == game_button_count, "every button has its name");

// A key or button number given two meanings would be read as the first only.
constexpr bool each_code_once() {
    for (std::size_t i = 0; i < std::size(button_table); ++i) {
        for (std::size_t j = i + 1; j < std::size(button_table); ++j) {
            if (button_table[i].device == button_table[j].device &&
                button_table[i].code == button_table[j].code) {
                return false;
            }
        }
    }
    return true;
}
static_assert(each_code_once(), "no key or button number is in the table twice");

// A row of rows for the device's key or button number, or no_game_button.
template <typename Rows> game_button row_button(const Rows& rows, button_device device, int code) {
    for (const button_row& row : rows) {
        if (row.device == device && row.code == code) {
            return row.button;
        }
    }
    return no_game_button;
}

// A player's row overrides the table for its own number only. With a row giving z to game_b, z no
// longer means game_a, while x still gives game_b from the table.
game_button live_button(button_device device, int code) {
    game_button players = row_button(player_rows, device, code);
    return players != no_game_button ? players : button_of(device, code);
}

// The stick's two axes and the hat as they last were: for an axis -1, 0 or 1 (pushed to the
// low end, at rest, pushed to the high end), for the hat SDL's bits.
int axis_zone[2] = {0, 0};
Uint8 hat_bits = SDL_HAT_CENTERED;

constexpr game_button axis_low[2] = {game_left, game_up};
constexpr game_button axis_high[2] = {game_right, game_down};

struct hat_direction {
    Uint8 bit;
    game_button button;
};
constexpr hat_direction hat_directions[] = {
    {SDL_HAT_UP, game_up},
    {SDL_HAT_DOWN, game_down},
    {SDL_HAT_LEFT, game_left},
    {SDL_HAT_RIGHT, game_right},
};

// The push limits are tested first, and the band between rest and push keeps the old zone. From 0,
// the values 20000, 10000, 20000, 5000 give zones 1, 1, 1, 0, so only the first is a push.
int zone_after(int zone, int value) {
    if (value <= -stick_push) {
        return -1;
    }
    if (value >= stick_push) {
        return 1;
    }
    if (value > -stick_rest && value < stick_rest) {
        return 0;
    }
    return zone;
}

// The direction a stick's motion pushes, or no_game_button.
game_button axis_push(const SDL_JoyAxisEvent& motion) {
    if (motion.axis > 1) {
        return no_game_button;
    }
    // The new zone is stored even when nothing is pushed: without the return to 0, the next push
    // the same way would look unchanged. A jump from 1 straight to -1 still counts as a push.
    int before = axis_zone[motion.axis];
    int after = zone_after(before, motion.value);
    axis_zone[motion.axis] = after;
    if (after == before || after == 0) {
        return no_game_button;
    }
    return after < 0 ? axis_low[motion.axis] : axis_high[motion.axis];
}

// The direction a hat's motion pushes: the first of its bits that was not set before. A hat
// rolled from one direction through the diagonal to the next pushes both, once each.
game_button hat_push(const SDL_JoyHatEvent& motion) {
    if (motion.hat != 0) {
        return no_game_button;
    }
    // From up through up-right to right, the second motion pushes right and the third nothing. One
    // motion gives at most one button: from the centre straight to up-right gives up, the earlier
    // in the table.
    Uint8 before = hat_bits;
    hat_bits = motion.value;
    for (const hat_direction& direction : hat_directions) {
        if ((motion.value & direction.bit) != 0 && (before & direction.bit) == 0) {
            return direction.button;
        }
    }
    return no_game_button;
}

bool has_gp2x(const char* name) {
    constexpr const char* mark = "gp2x";
    for (const char* at = name; *at != '\0'; ++at) {
        std::size_t i = 0;
        // The cast matters because tolower is undefined for a negative char. The name's own end
        // stops the comparison, so a name ending in "gp" is no match.
        while (mark[i] != '\0' && at[i] != '\0' &&
               std::tolower(static_cast<unsigned char>(at[i])) == mark[i]) {
            ++i;
        }
        if (mark[i] == '\0') {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<button_row> player_rows;
button_device joystick_device = device_joystick;

button_device pad_device_of(const char* name, bool controller_mode, bool handheld) {
    // The name is tested first, so a GP2X joystick keeps its fixed numbers even with controller
    // mode on. A null name leaves the flavour and the mode to decide.
    if ((name != nullptr && has_gp2x(name)) || (handheld && !controller_mode)) {
        return device_joystick;
    }
    return controller_mode ? device_controller : device_plain;
}

bool controller_mode_on(const SDL_version& linked, const char* variable) {
    constexpr int first_compat_patch = 50;
    bool compat = linked.major == 1 && linked.minor == 2 && linked.patch >= first_compat_patch;
    return compat && variable != nullptr && std::atoi(variable) != 0;
}

bool read_pad_motion(SDL_Event& event) {
    game_button pushed = no_game_button;
    switch (event.type) {
    case SDL_JOYAXISMOTION:
        if (joystick_device == device_joystick) {
            return false;
        }
        pushed = axis_push(event.jaxis);
        break;
    case SDL_JOYHATMOTION:
        if (joystick_device != device_plain) {
            return false;
        }
        pushed = hat_push(event.jhat);
        break;
    default:
        return true;
    }
    if (pushed == no_game_button) {
        return false;
    }
    // The event is a union, so the motion has to be read into pushed before this clears it.
    event = SDL_Event{};
    event.type = pad_motion_event;
    event.user.code = pushed;
    return true;
}

void forget_pad_motion() {
    axis_zone[0] = 0;
    axis_zone[1] = 0;
    hat_bits = SDL_HAT_CENTERED;
}

int poll_pad_event(SDL_Event* event) {
    // A dropped motion must not end the poll: returning 0 for it would tell the caller that the
    // queue is empty while events may still wait.
    while (SDL_PollEvent(event) != 0) {
        if (read_pad_motion(*event)) {
            return 1;
        }
    }
    return 0;
}

game_button button_of(button_device device, int code) {
    return row_button(button_table, device, code);
}

button_press press_of(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return {live_button(device_keyboard, event.key.keysym.sym), event.type == SDL_KEYDOWN};
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        return {live_button(joystick_device, event.jbutton.button),
                event.type == SDL_JOYBUTTONDOWN};
    case pad_motion_event:
        if (event.user.code < game_up || event.user.code > game_right) {
            return {no_game_button, false};
        }
        return {static_cast<game_button>(event.user.code), true};
    default:
        return {no_game_button, false};
    }
}

SDL_Event event_of(button_press press) {
    SDL_Event event{};
    // The table's order decides: game_a gives the z key, while game_l has no key and gives the
    // handheld's number 10. A button with no row leaves the zeroed event, which press_of reads as
    // no button.
    for (const button_row& row : button_table) {
        if (row.button != press.button) {
            continue;
        }
        if (row.device == device_keyboard) {
            event.type = press.down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.keysym.sym = static_cast<SDLKey>(row.code);
        } else {
            event.type = press.down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
            event.jbutton.button = static_cast<Uint8>(row.code);
        }
        break;
    }
    return event;
}

const char* button_name(game_button button) {
    return button_names[button];
}

game_button button_named(const std::string& name) {
    for (int button = 0; button < game_button_count; ++button) {
        if (name == button_names[button]) {
            return static_cast<game_button>(button);
        }
    }
    return no_game_button;
}
