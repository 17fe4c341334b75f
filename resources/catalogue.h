// The catalogue of "Data/" and the resources it loads: pictures, sound effects and tunes, kept
// in globals for the whole run.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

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
constexpr const char* font_message = "Unable to load font!";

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

// Each ends the program through the fatal path, with the entry's message, at the first file that
// cannot be loaded.
void load_pictures();
void load_sounds();
void load_tunes();
// Release whatever is loaded, from any partial state, setting each global back to null.
void release_pictures();
void release_sounds_and_music();
