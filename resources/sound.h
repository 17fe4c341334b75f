// Sound effects and the one volume setting, which the effects and the music share.
#pragma once

#include <SDL_mixer.h>

constexpr int volume_min = 0;
constexpr int volume_max = 128;
constexpr int volume_start = 64;

extern int sound_volume;

int play_sound(Mix_Chunk* sound);
void change_volume(int step);
// Keeps the volume within its range and gives it to every channel and the music.
void apply_volume();
