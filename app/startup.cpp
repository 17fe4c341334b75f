#include "app/startup.h"
SDL_Surface* screen_surface = nullptr;
SDL_Surface* title_picture = nullptr;
SDL_Surface* title_text_picture = nullptr;
SDL_Surface* options_strip = nullptr;
SDL_Surface* balance_picture = nullptr;
SDL_Surface* balance_background = nullptr;
SDL_Surface* cursor_picture = nullptr;
SDL_Surface* move_cursor_picture = nullptr;
Mix_Chunk* sound_hit = nullptr;
Mix_Chunk* sound_arrow = nullptr;
Mix_Chunk* sound_fireball = nullptr;
Mix_Chunk* sound_spawn = nullptr;
Mix_Chunk* sound_castle = nullptr;
Mix_Chunk* sound_step = nullptr;
Mix_Chunk* sound_chains = nullptr;
Mix_Chunk* sound_gameover = nullptr;
Mix_Music* title_music = nullptr;
Mix_Music* balanced_music = nullptr;
Mix_Music* light_music = nullptr;
Mix_Music* dark_music = nullptr;
void startup_game() {}
void shutdown_game() {}
void init_al2sdl() {}
