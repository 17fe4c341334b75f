// The recording file: every game is recorded from where it started (the whole game's state as
// a saved game has it, with the random position, and the buttons held) with the input that
// followed, the polls of every pause and a checkpoint at every turn start. This module writes
// and reads its lines, names the files of the recordings folder and keeps it to its size. The
// recorder (flow/record.h) writes a game's file as it goes; the watcher (flow/watch.h) plays one
// back.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "battle/game_text.h"
#include "platform/input.h"

// The first line of every recording and the version of its format: 2 keeps the game's buttons
// (platform/buttons.h), so that a game played on one device plays on any other. Version 1 kept the
// keyboard's key codes and the joystick's numbers; such files still play.
constexpr const char* recording_magic = "corvanth-recording";
constexpr int recording_format = 2;
constexpr int recording_oldest_format = 1;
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
// The longest recording read; anything longer is refused.
constexpr std::size_t recording_size_limit = 1 << 20;
// The players' thinking before an input is kept up to this: the recorder writes a longer one cut
// to it, and the reader cuts those of files written before it did, so that the watch waits no
// longer and the sum of a file's times stays far within a 32-bit long.
constexpr long longest_thought_ms = 1000;
// The most polls a pause makes: a pause polls at most once a millisecond (it sleeps between its
// polls, or wakes for the window's events), for no longer than longest_pause_ms; four times that,
// for a margin. A file's longer pause would hold the watch beyond its game.
constexpr long pause_polls_limit = 4 * static_cast<long>(longest_pause_ms);
// The most presses one poll brings: SDL 1.2's queue holds 128 events, and a person presses far
// fewer in a poll's few milliseconds. A longer line is no game's.
constexpr std::size_t presses_per_poll_limit = 128;

// Where the games are recorded; empty records nothing (the headless core's default). The
// programs record into "recordings" beside the log.
extern std::string recordings_folder;

// --- The checkpoint ------------------------------------------------------------------------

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

// --- Writing -------------------------------------------------------------------------------

// The head of a recording: its first line, the program, the generator, the input held at the
// start (the action, the quit request, the shoulders L and R) and the game's text.
std::string recording_head(const int input[4], const std::string& game_text);
// " up+" for the game's button up pressed, " a-" for (A) released, and so on, whichever key or
// joystick button it came from; "" for an event that is none of the game's buttons (full screen,
// the window) or is the viewer's own (the volume).
std::string recorded_event(const SDL_Event& event);
// One poll's events: the polls and the milliseconds since the last such line (cut to
// longest_thought_ms), then the events.
std::string events_line(long polls, unsigned long ms, const std::string& events);
// A pause and the polls it made.
std::string pause_line(long polls);
std::string checkpoint_line(const checkpoint& at);
// The victory panel shows, at this many polls since the game began.
std::string victory_line(long polls);
// The game ended so (one of recording_endings) after this many polls.
std::string end_line(const char* how, long polls);

// --- Reading -------------------------------------------------------------------------------

// One poll's presses: at which poll, at how many milliseconds from the start, and where they are
// in the recording's presses. A line of version 1 may have none left once the keys and numbers
// that are none of the game's buttons are left out: it still keeps its time.
struct event_group {
    long poll;
    long ms;
    std::size_t first;
    std::size_t count;
};

// One word of an events line of version 2 ("up+", "a-"): one of the game's buttons, never the
// viewer's own; false for anything else.
bool press_of_word(const std::string& word, button_press& press);
// The words of a checkpoint line; false unless they are one, each number within its bounds.
bool checkpoint_of(const std::vector<std::string>& words, checkpoint& at);

// A recording as read: its start and its streams.
struct recorded_game {
    game_state start{};
    int input[4] = {0, 0, 0, 0};
    std::vector<button_press> presses;
    std::vector<event_group> groups;
    std::vector<long> pauses;
    std::vector<checkpoint> checkpoints;
    bool ended = false;
    long victory_polls = -1;
    std::string how;
    long end_polls = 0;
};

// Reads and checks the whole file into read, whose streams must be empty; false with the
// message for the viewer when it cannot be watched here.
bool read_recording(const std::string& path, recorded_game& read, std::string& message);

// --- The folder ----------------------------------------------------------------------------

// The name a recording gets in the folder: NNNNNN_YYYY-MM-DD_HH-MM-SS_<how>.rec, its number in the
// folder, counted up from the newest there (six digits at least), then the local time its game
// began. The number tells the age: the wall clock may go back (a handheld's reset, a clock set
// back, the hour repeated when summer time ends), the count does not.
std::string recording_name(long number, std::time_t started, const char* how);
// The number the next recording gets: one more than the newest's in the folder.
long next_recording_number(const std::string& folder);
// A game left "playing" by a program that never got to its end was cut short: renamed so.
void mark_cut_short(const std::string& folder);
// Removes the oldest recordings of the folder beyond recordings_kept; the one just finished is
// the newest, and stays.
void rotate_recordings(const std::string& folder);
// The recordings in the folder, oldest first: by number, and those named before the names had
// one (by their date alone) first of all, by name.
std::vector<std::string> recordings_in(const std::string& folder);
// The newest recording in the recordings folder, or "" when there is none.
std::string latest_recording();
