// Every game is recorded: where it started (the whole game's state as a saved game has it, with
// the random position, and the buttons held) and the input that followed, with the polls of every
// pause and a checkpoint at every turn start, written into a folder beside the log as the game
// goes. flow/watch.h plays such a file back.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "platform/input.h"

// The first line of every recording and the version of its format.
constexpr const char* recording_magic = "corvanth-recording";
constexpr int recording_format = 1;
constexpr const char* recording_suffix = ".rec";
// A game still being played has this at the end of its name; a game found so at the next start
// was cut short (the program crashed or was killed).
constexpr const char* recording_playing = "playing";
constexpr const char* recording_cut_short = "cut-short";
// How a recorded game ended, as its last line and its file name say: a side won, its players
// left it (Escape), or its program was closed.
constexpr const char* ended_dark_won = "dark-won";
constexpr const char* ended_light_won = "light-won";
constexpr const char* ended_left = "left";
constexpr const char* ended_stopped = "stopped";
constexpr const char* recording_endings[] = {ended_dark_won, ended_light_won, ended_left,
                                             ended_stopped};
// The folder keeps this many recordings and removes the oldest beyond.
constexpr int recordings_kept = 20;

// Where the games are recorded; empty records nothing (the headless core's default). The
// programs record into "recordings" beside the log.
extern std::string recordings_folder;
// The clock a recording reads the players' thinking time from, in milliseconds, without
// moving anything the game sees: the tick source in the program (SDL's ticks); the headless
// core reads its virtual clock without advancing it.
using recording_clock_fn = Uint32 (*)();
extern recording_clock_fn recording_clock;
// The date and time that names a recording (the wall clock in the program).
using wall_clock_fn = std::time_t (*)();
extern wall_clock_fn recording_wall_clock;
// Whether a recording is being watched: nothing is recorded then.
extern bool watching_recording;

// The state a checkpoint compares: at a turn start, the turn, the side to move, the draws made
// since the game began, a checksum of the board (units and terrain) and the polls made since
// the game began, which tells input that came at another moment.
struct checkpoint {
    int turn;
    int side;
    long draws;
    unsigned long checksum;
    long polls;
};
checkpoint checkpoint_now(long draws_at_start, long polls);
unsigned long board_checksum();

// Called by the turn loop: as a game begins (set up, new or continued, in the phase given:
// phase_banner or phase_passes of battle/game_text.h), at every turn start (before the banner)
// and as it ends. They record when a folder is set and no recording is watched, and check the
// watched recording's checkpoints when one is.
void recording_game_begins(int phase);
void recording_turn_starts();
// Before the victory panel: the input after it only dismisses the panel, and a watched game
// stops there for the viewer.
void recording_victory_shows();
void recording_game_ends();

// The name a recording of a game started at this time and ended so gets in the folder:
// YYYY-MM-DD_HH-MM-SS_<how>.rec, so that the names sort by age.
std::string recording_name(std::time_t started, const char* how);
// Removes the oldest recordings of the folder beyond recordings_kept.
void rotate_recordings(const std::string& folder);
// The recordings in the folder, oldest first (by name).
std::vector<std::string> recordings_in(const std::string& folder);
