// Sound effects, the one volume setting and the choice of battle music.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

constexpr int volume_min = 0;
constexpr int volume_max = 128;
constexpr int volume_start = 64;
// The battle tune changes at most this often.
constexpr Uint32 music_change_interval_ms = 30000;

// Which battle tune plays.
constexpr int mood_light = -1;
constexpr int mood_balanced = 0;
constexpr int mood_dark = 1;

extern int sound_volume;
extern Uint32 music_started;
extern int music_mood;

int play_sound(Mix_Chunk* sound);
void change_volume(int step);
void update_battle_music();
// The music of a game's beginning: the balanced tune, its start time, the volume applied.
void start_battle_music();
