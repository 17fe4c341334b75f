// Resting until the player does something: the window's connection to the X server (in the
// browser, the page's events) is waited on instead of sleeping, so that a waiting program costs
// nothing and a key press ends its rest at once.
#pragma once

#include <SDL.h>

// Looks up the connection the window's events come through; the window calls it after every
// change of mode.
void find_event_connection();
// Waits until the window's connection to the X server has something to read (in the browser:
// until the page's next key or mouse event) or ms have passed, and returns true; returns false at
// once where events come no such way (SDL's dummy driver, Windows, the handheld's frame buffer),
// and the caller sleeps instead.
bool wait_for_window_input(Uint32 ms);
// A socket whose messages end the wait as the window's events do (the network game's peer), or -1
// for none.
extern int wait_socket;
