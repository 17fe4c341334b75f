#include "platform/text.h"
TTF_Font* game_font = nullptr;
void draw_text(SDL_Surface*, TTF_Font*, const char*, int, int, Uint32, int) {}
void draw_text_centred(SDL_Surface*, TTF_Font*, const char*, int, int, Uint32, int) {}
void draw_text_formatted(SDL_Surface*, TTF_Font*, int, int, Uint32, int, const char*, ...) {}
void draw_text_centred_formatted(SDL_Surface*, TTF_Font*, int, int, Uint32, int, const char*, ...) {}
