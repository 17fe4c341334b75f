// Text in the game's one font: plain and centred, with an optional box behind it.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>
#include <cstddef>

#include "platform/build.h"

extern TTF_Font* game_font;

// Starts SDL_ttf and opens game_font; false when the font cannot be opened.
bool open_game_font(const char* path, int point_size);
// Closes game_font, if open, and lets go of every rendering kept from it.
void close_game_font();
// Stops SDL_ttf, once the font is closed.
void stop_text();

// The formatted forms cut a text that would not fit this many bytes, terminator included.
constexpr std::size_t text_format_capacity = 1024;

// The font argument is ignored (game_font is used); foreground is a colour value, background a
// colour code or negative for no box.
void draw_text(SDL_Surface* destination, TTF_Font* font, const char* text, int x, int y,
               Uint32 foreground, int background_code);
void draw_text_centred(SDL_Surface* destination, TTF_Font* font, const char* text, int x, int y,
                       Uint32 foreground, int background_code);
void draw_text_formatted(SDL_Surface* destination, TTF_Font* font, int x, int y, Uint32 foreground,
                         int background_code, const char* format, ...) CORVANTH_PRINTF(7, 8);
void draw_text_centred_formatted(SDL_Surface* destination, TTF_Font* font, int x, int y,
                                 Uint32 foreground, int background_code, const char* format, ...)
    CORVANTH_PRINTF(7, 8);
