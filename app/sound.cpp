/*
 * Holds the sound state's starting values; the functions here play nothing.
 */
#include "app/sound.h"
int sound_volume = volume_start;
Uint32 music_started = 0;
int music_mood = mood_balanced;
int play_sound(Mix_Chunk*) { return -1; }
void change_volume(int) {}
void update_battle_music() {}
void start_battle_music() {}
