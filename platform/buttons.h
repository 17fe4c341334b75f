// The game's own buttons, and the one table that says which key of the keyboard and which button
// of the handheld's joystick is which of them. What a button does is the input module's
// (apply_button). Each button has a short name that never changes, for text files.
#pragma once

#include <SDL.h>

#include <string>

enum game_button {
    no_game_button = -1,
    game_up,
    game_down,
    game_left,
    game_right,
    game_a,
    game_b,
    game_select,
    game_l,
    game_r,
    game_leave,
    game_volume_up,
    game_volume_down,
    game_button_count,
};

// Where a button comes from. A new device is a new entry here and its rows in button_table.
enum button_device {
    device_keyboard,
    device_joystick,
};

// The handheld's buttons as SDL joystick button numbers; a joystick attached to the desktop
// program gives the same numbers.
constexpr int joystick_up = 0;
constexpr int joystick_left = 2;
constexpr int joystick_down = 4;
constexpr int joystick_right = 6;
constexpr int joystick_select = 9;
constexpr int joystick_l = 10;
constexpr int joystick_r = 11;
constexpr int joystick_a = 12;
constexpr int joystick_b = 13;
constexpr int joystick_volume_up = 16;
constexpr int joystick_volume_down = 17;

struct button_row {
    button_device device;
    // The key's SDL symbol, or the joystick's button number.
    int code;
    game_button button;
};

// The keyboard has no shoulders and the handheld no Escape: each leaves a game its own way.
// Any key or button not here is none of the game's (F11 is the window's, full screen).
constexpr button_row button_table[] = {
    {device_keyboard, SDLK_UP, game_up},
    {device_keyboard, SDLK_DOWN, game_down},
    {device_keyboard, SDLK_LEFT, game_left},
    {device_keyboard, SDLK_RIGHT, game_right},
    {device_keyboard, SDLK_z, game_a},
    {device_keyboard, SDLK_x, game_b},
    {device_keyboard, SDLK_TAB, game_select},
    {device_keyboard, SDLK_ESCAPE, game_leave},
    {device_keyboard, SDLK_PAGEUP, game_volume_up},
    {device_keyboard, SDLK_PAGEDOWN, game_volume_down},
    {device_joystick, joystick_up, game_up},
    {device_joystick, joystick_down, game_down},
    {device_joystick, joystick_left, game_left},
    {device_joystick, joystick_right, game_right},
    {device_joystick, joystick_a, game_a},
    {device_joystick, joystick_b, game_b},
    {device_joystick, joystick_select, game_select},
    {device_joystick, joystick_l, game_l},
    {device_joystick, joystick_r, game_r},
    {device_joystick, joystick_volume_up, game_volume_up},
    {device_joystick, joystick_volume_down, game_volume_down},
};

// The volume is the viewer's own, not the game's: a recording never keeps it, and a watched game
// hands it on to the viewer's sound.
constexpr bool viewers_own(game_button button) {
    return button == game_volume_up || button == game_volume_down;
}

// The window's own key, none of the game's: it switches between the window and full screen.
constexpr SDLKey fullscreen_key = SDLK_F11;

// The game's button of a device's key or button number, or no_game_button.
game_button button_of(button_device device, int code);

// A press or a release of one of the game's buttons.
struct button_press {
    game_button button;
    bool down;
};
// What an SDL event does to the game's buttons: a key or joystick button of the table going down
// or up; no_game_button for every other event.
button_press press_of(const SDL_Event& event);
// An event that press_of reads as the press: the button's first key or joystick number of the
// table.
SDL_Event event_of(button_press press);

// The name of a button (not no_game_button) for a text file, and back: no_game_button for a name
// that is none of them.
const char* button_name(game_button button);
game_button button_named(const std::string& name);
