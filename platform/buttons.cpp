#include "platform/buttons.h"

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

} // namespace

game_button button_of(button_device device, int code) {
    for (const button_row& row : button_table) {
        if (row.device == device && row.code == code) {
            return row.button;
        }
    }
    return no_game_button;
}

button_press press_of(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return {button_of(device_keyboard, event.key.keysym.sym), event.type == SDL_KEYDOWN};
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        return {button_of(device_joystick, event.jbutton.button), event.type == SDL_JOYBUTTONDOWN};
    default:
        return {no_game_button, false};
    }
}

SDL_Event event_of(button_press press) {
    SDL_Event event{};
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
