// Stopping when asked: the window's close button and the system's requests to end (SIGINT,
// SIGTERM, SIGHUP) end the program from any screen, pause or turn, through the normal shut-down.
#pragma once

#include <csignal>

// Set by poll_input when the window's close button is pressed, and by the signal handler.
// Every loop and every wait ends once it is set, and the program shuts down; unlike the
// players' quit request (quit_requested) nothing clears it.
extern volatile std::sig_atomic_t stop_requested;

// Catches SIGINT, SIGTERM and SIGHUP from now on, and forgets any earlier request. Called before
// SDL starts, so that SDL leaves the three signals to the game. A second signal once a stop is
// under way ends the process at once.
void catch_stop_signals();
