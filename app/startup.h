// Start-up and shut-down: the video mode, the buffers and every resource the game loads from
// "Data/".
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/build.h"
#include "platform/draw.h"

extern SDL_Surface* title_picture;
extern SDL_Surface* title_text_picture;
extern SDL_Surface* options_strip;
extern SDL_Surface* balance_picture;
extern SDL_Surface* balance_background;
extern SDL_Surface* cursor_picture;
extern SDL_Surface* move_cursor_picture;

extern Mix_Chunk* sound_hit;
extern Mix_Chunk* sound_arrow;
extern Mix_Chunk* sound_fireball;
extern Mix_Chunk* sound_spawn;
extern Mix_Chunk* sound_castle;
extern Mix_Chunk* sound_step;
extern Mix_Chunk* sound_chains;
extern Mix_Chunk* sound_gameover;

extern Mix_Music* title_music;
extern Mix_Music* balanced_music;
extern Mix_Music* light_music;
extern Mix_Music* dark_music;

// The catalogue of "Data/", in the order of loading, with the message that ends start-up when
// a file cannot be loaded.
constexpr const char* font_path = "Data/arcadepi.ttf";
constexpr int font_point_size = 10;

struct picture_entry {
    const char* path;
    SDL_Surface** kept_in;
    bool keyed;
    const char* message;
};

struct sound_entry {
    const char* path;
    Mix_Chunk** kept_in;
    const char* message;
};

struct tune_entry {
    const char* path;
    Mix_Music** kept_in;
    const char* message;
};

constexpr int catalogue_picture_count = 8;
constexpr int catalogue_sound_count = 8;
constexpr int catalogue_tune_count = 4;
extern const picture_entry catalogue_pictures[catalogue_picture_count];
extern const sound_entry catalogue_sounds[catalogue_sound_count];
extern const tune_entry catalogue_tunes[catalogue_tune_count];

// The mixer: 11025 Hz, signed 16-bit little-endian, stereo, 128-sample chunks.
constexpr int audio_rate = 11025;
constexpr Uint16 audio_format = AUDIO_S16LSB;
constexpr int audio_channels = 2;
constexpr int audio_chunk_size = 128;

// Hands shutdown_game to the fatal path and change_volume to the volume keys first; returns
// with everything loaded, or ends the program through exit_with_error.
void startup_game();
// Releases whatever is loaded, from any partial state, and closes the log last.
void shutdown_game();
void init_al2sdl();
