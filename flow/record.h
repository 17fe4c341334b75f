// The recorder: every game is recorded into the recordings folder (flow/recording.h) as it is
// played, its text written out at every turn start, so that a game cut short keeps all but its
// last turn.
#pragma once

#include <ctime>

#include "flow/hooks.h"
#include "platform/input.h"

// The clock a recording reads the players' thinking time from, in milliseconds, without
// moving anything the game sees: the tick source in the program (SDL's ticks); the headless
// core reads its virtual clock without advancing it.
using recording_clock_fn = Uint32 (*)();
extern recording_clock_fn recording_clock;
// The date and time that names a recording (the wall clock in the program).
using wall_clock_fn = std::time_t (*)();
extern wall_clock_fn recording_wall_clock;

// The recorder's entries in the turn loop's hooks, installed at start-up: as a game begins it
// starts a recording when a folder is set; at every turn start it writes a checkpoint; before
// the victory panel it notes the polls (the input after it only dismisses the panel); as the
// game ends it writes how, names the file so and rotates the folder.
extern const game_hooks recorder_hooks;
void recording_game_begins(int phase);
void recording_game_ends();
