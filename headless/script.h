// Scripted input: key and button events handed to the game's polls as a script says, or one at
// a time as a program decides at each poll.
#pragma once

#include <SDL.h>

// A key or joystick button going down or up.
SDL_Event key_event(SDLKey key, bool down);
SDL_Event button_event(int button, bool down);

// One poll is one call of poll_input: the events due are delivered, then the source reports an
// empty queue. Events are due after a number of polls counted from the previous scripted event
// (or from now when the script is empty).
extern long polls_done;
void script_event(const SDL_Event& event, int after_polls = 0);
void script_key(SDLKey key, bool down, int after_polls = 0);
void script_button(int button, bool down, int after_polls = 0);
// A key or button pressed, then released gap polls later.
void script_tap_key(SDLKey key, int after_polls = 0, int gap = 1);
void script_tap_button(int button, int after_polls = 0, int gap = 1);
bool script_empty();
void clear_script();
// The event source of the script.
int scripted_events(SDL_Event* event);

// Called at the end of every poll (after the events of that poll were handed out). A soak or a
// state check can hook in here; nullptr for none.
using poll_hook_fn = void (*)();
extern poll_hook_fn poll_hook;

// A run that waits for input that never comes must not hang: past this many polls the script
// reports a failure once and then keeps pressing Escape and "z" so that every loop ends.
constexpr long default_poll_limit = 200000000;
extern long poll_limit;

// The script empty and no poll done (the hook and the limit stay as they are).
void reset_script();

// An event source that asks next_event once at the start of every poll for at most one event,
// so that a press and its release reach different passes; next_event gives false for none.
using next_event_fn = bool (*)(SDL_Event* event);
extern next_event_fn next_event;
int one_event_per_poll(SDL_Event* event);
