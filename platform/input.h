// Keys and buttons turned into a board cursor, one action state, a quit request and the
// shoulder flags; waits that keep polling and rest in between.
#pragma once

#include <SDL.h>

#include "platform/buttons.h"

// Action states.
constexpr int action_none = 0;
constexpr int action_confirm = 1;
constexpr int action_back = 2;
constexpr int action_end = 3;

constexpr int volume_step = 8;

// What the volume keys and buttons call with +volume_step or -volume_step. The sound module
// hands it in at start-up; until then (nullptr) the volume keys do nothing.
using volume_handler_fn = void (*)(int step);
extern volume_handler_fn volume_handler;

extern int cursor_col;
extern int cursor_row;
extern int action_button;
// The players' quit request: 1 ends a game (back to the title screen) or, on the title menu, the
// program. It sits beside the stop request (platform/stop.h), which ends the program from
// anywhere and which nothing takes back; this one goes with Escape's release and clear_input.
// An int, as a recording's header writes it.
extern int quit_requested;
extern int shoulder_l_held;
extern int shoulder_r_held;
extern SDL_Joystick* joystick;
// Opens the first joystick and tells which numbers it gives (joystick_device); joystick stays null
// where there is none.
void open_joystick();

int poll_input();
// What a press (down) or a release of one of the game's buttons does to the cursor, the action
// state, the quit request, the shoulder flags or the volume; poll_input acts on every key and
// joystick button of button_table through it. The shoulder pair's quit request is poll_input's,
// once its events are all in.
void apply_button(game_button button, bool down);
// No pause of the game is longer than this (the longest, the computer's turn banner, is 750 ms):
// wait_polling cuts a longer one to it, so that what a pause can make is known.
constexpr Uint32 longest_pause_ms = 1000;
void wait_polling(Uint32 ms);
int clear_input();

// While the game waits it looks at its input this often and sleeps in between, so that it uses
// next to no processor and still sees a press within 10 ms, with time to spare for the pass.
// Where it can wait on the window's event connection instead, it wakes when input comes, and
// at least every rest_limit_ms while it waits for a person.
constexpr Uint32 poll_rest_ms = 8;
constexpr Uint32 rest_limit_ms = 100;
// Sleeps until the next poll of a wait is due.
void rest_between_polls();
// Polls, resting between polls, until done() holds after a poll or a stop is requested.
void poll_until(bool (*done)());

// The time in milliseconds from the installed tick source (platform/sources.h).
Uint32 current_ticks();

// What a recording of a game needs from the pauses, the only waits whose number of polls comes
// from the clock: told the polls of every pause as it ends (nullptr for nobody), and, while a
// recording is watched, told how many polls the next pause makes (nullptr: as the clock says).
// A pause with a scripted number of polls still lasts its time on the clock.
using pause_ended_fn = void (*)(long polls);
using pause_polls_fn = long (*)();
extern pause_ended_fn pause_ended;
extern pause_polls_fn scripted_pause_polls;
// While a recording is watched: whether a scripted pause ends at once, polls and time left over,
// since the watch is leaving (nullptr: never).
using pause_cut_fn = bool (*)();
extern pause_cut_fn scripted_pause_cut;
// Whether a rest may wait on the window's connection (true) or always sleeps through the sleep
// source; a recording being watched paces itself through its sleep.
extern bool rest_on_window;
