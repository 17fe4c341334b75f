// The game's own buttons, and the one table that says which key of the keyboard and which button
// of a joystick is which of them, for each way a joystick numbers its buttons. What a button does
// is the input module's (apply_button). Each button has a short name that never changes, for text
// files.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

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
// A joystick is one of three, by the numbers its buttons give (pad_device_of):
// - device_joystick: the handheld's own buttons, with its fixed numbers (joystick_a and so on);
// - device_controller: any pad that SDL 2 has a mapping for, through sdl12-compat's game
//   controller numbers (controller_a and so on), the left stick as axes 0 and 1;
// - device_plain: any other pad, whose numbers depend on the pad: buttons 0, 1 and 2, and hat 0
//   or axes 0 and 1 for the cursor.
enum button_device {
    device_keyboard,
    device_joystick,
    device_controller,
    device_plain,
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

// sdl12-compat's numbers for every pad SDL 2 has a mapping for, while its game controller mode is
// on: the same whatever the pad.
constexpr int controller_a = 0;
constexpr int controller_b = 1;
constexpr int controller_back = 4;
constexpr int controller_start = 6;
constexpr int controller_lb = 9;
constexpr int controller_rb = 10;
constexpr int controller_up = 11;
constexpr int controller_down = 12;
constexpr int controller_left = 13;
constexpr int controller_right = 14;

// The plain profile's buttons, the first three of whatever pad classic SDL 1.2 finds.
constexpr int plain_a = 0;
constexpr int plain_b = 1;
constexpr int plain_end = 2;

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
    // Start ends the turn as Back does: many pads have no Back button in reach.
    {device_controller, controller_a, game_a},
    {device_controller, controller_b, game_b},
    {device_controller, controller_back, game_select},
    {device_controller, controller_start, game_select},
    {device_controller, controller_lb, game_l},
    {device_controller, controller_rb, game_r},
    {device_controller, controller_up, game_up},
    {device_controller, controller_down, game_down},
    {device_controller, controller_left, game_left},
    {device_controller, controller_right, game_right},
    {device_plain, plain_a, game_a},
    {device_plain, plain_b, game_b},
    {device_plain, plain_end, game_select},
};

// The player's own rows, from the controls file (platform/controls.h), looked at before
// button_table for the keys and buttons of the program's own events. A joystick button's row has
// the device of the joystick open then. A recording's old numbers never go through them.
extern std::vector<button_row> player_rows;

// Which numbers the joystick open (joystick 0) gives; the handheld's until one is opened.
extern button_device joystick_device;

// Which numbers a joystick gives, from its name as SDL reports it, whether sdl12-compat's game
// controller mode is on and the flavour: the handheld's own joystick (a name with "GP2X" in it, any
// case) keeps its fixed numbers, and so does any joystick of the handheld program on classic SDL
// 1.2, which is the 2005 device's own whatever its port names it; otherwise the controller numbers
// where the mode is on, and the plain profile on classic SDL 1.2 or with the mode turned off.
button_device pad_device_of(const char* name, bool controller_mode, bool handheld);

// sdl12-compat turns its game controller mode on from this variable, read as SDL starts.
constexpr const char* controller_mode_variable = "SDL12COMPAT_USE_GAME_CONTROLLERS";
// Whether that mode is on: the SDL linked is sdl12-compat (which numbers its releases from
// 1.2.50 on; classic SDL 1.2 ended at 1.2.15), and the variable holds a number other than 0, as
// sdl12-compat reads it.
bool controller_mode_on(const SDL_version& linked, const char* variable);

// How far the stick must go from the middle to push the cursor (of 32767), and how near it must
// come back before it can push again: between the two it stays as it was, so a stick held near
// the edge of the dead zone pushes once.
constexpr int stick_push = 16384;
constexpr int stick_rest = 8192;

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
// What an SDL event does to the game's buttons: a key or joystick button of the player's rows or
// the table going down or up, or a push of the stick or the hat (pad_motion_event); no_game_button
// for every other event.
button_press press_of(const SDL_Event& event);
// An event that press_of reads as the press: the button's first key or joystick number of the
// table.
SDL_Event event_of(button_press press);

// A push of the stick or the hat onto a direction, as poll_pad_event hands it on: its code is the
// game's direction button. A push has no release; a direction's release does nothing.
constexpr Uint8 pad_motion_event = SDL_USEREVENT;

// SDL_PollEvent, with the motions of the pad's stick (axes 0 and 1) and hat 0 read once each as
// they come: one that pushes a direction becomes a pad_motion_event, and every other motion is
// dropped. The handheld's numbers have no stick nor hat; its motions are dropped too. The
// program's event source: every reader after it (the recorder, the input) sees the same pushes.
int poll_pad_event(SDL_Event* event);
// What poll_pad_event does to one event: true when it is to be handed on, rewritten or not.
// Keeps the stick's and the hat's last positions; forget_pad_motion clears them.
bool read_pad_motion(SDL_Event& event);
void forget_pad_motion();

// The name of a button (not no_game_button) for a text file, and back: no_game_button for a name
// that is none of them.
const char* button_name(game_button button);
game_button button_named(const std::string& name);
