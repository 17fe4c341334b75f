// A network game played as a live recording. The machine whose player's side is to move (the
// host for a side the computer plays) plays from its own input and streams what a recording
// keeps of it: each poll's presses and each pause's polls. The other machine plays that stream
// as a watched recording is played, waiting at each poll until the stream has passed it. Both
// send and compare a checkpoint at every turn start. Both save and record the game as any game.
#pragma once

#include <string>

#include "flow/hooks.h"

// The side this machine's player plays.
extern int network_side;

// Plays the game the link (flow/network.h) agreed on, new or continued, to its end, with this
// machine's player on network_side. Returns what the player must be told: "" when the game
// ended as games end (won, or left by this player).
std::string play_network_game();

// Whether the machine plays the side to move from its own input now.
bool plays_from_own_input();
