// The battle music: the tune follows the side that dominates the board.
#pragma once

#include <SDL.h>

// The battle tune changes at most this often.
constexpr Uint32 music_change_interval_ms = 30000;

// Which battle tune plays.
constexpr int mood_light = -1;
constexpr int mood_balanced = 0;
constexpr int mood_dark = 1;

extern Uint32 music_started;
extern int music_mood;

void update_battle_music();
// The tune of a mood from its beginning, as if it had just changed to it.
void play_mood_music(int mood);
// The music of a game's beginning: the balanced tune, its start time, the volume applied.
void start_battle_music();
