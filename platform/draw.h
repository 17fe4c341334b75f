// Colours, rectangles, pixels and region copies on the window's surfaces: the drawing half of the
// al2sdl layer. Every drawing routine of the game goes through these; the window (platform/
// window.h, included here for its users) makes the surfaces and presents the finished frame.
#pragma once

#include <SDL.h>
#include <cstdint>

#include "platform/build.h"
#include "platform/window.h"

struct rgb_colour {
    Uint8 r, g, b;
};

// Pixels of this colour are transparent in the keyed pictures and the tile sheet.
constexpr rgb_colour key_colour{174, 105, 174};

// A pixel read outside a surface gives every bit set (-1 as an int).
constexpr Uint32 pixel_outside = 0xFFFFFFFFu;

// The board: its squares, each a tile, which the cursor moves over and the terrain map holds.
constexpr int board_cols = 20;
constexpr int board_rows = 12;

// Size of a tile of the tile sheet, and where tile n lies in it (columns of four).
constexpr int tile_size = 16;
constexpr int tile_sheet_x(int n) {
    return (n / 4) * tile_size;
}
constexpr int tile_sheet_y(int n) {
    return (n % 4) * tile_size;
}

// "Data/tiles.bmp", converted to the screen's format and keyed.
extern SDL_Surface* tile_sheet;

// The game's fixed colours by code, mapped with the screen's format; unknown codes give red.
constexpr int colour_black = 0;
constexpr int colour_threatened = 1;
constexpr int colour_selected = 2;
constexpr int colour_white = 3;
constexpr int colour_key = 4;
// Two more codes for white and black, which the game itself does not use.
constexpr int colour_also_white = 15;
constexpr int colour_also_black = 16;
// The colour value 0 is black in the screen's format; text is drawn black with it as it is.
constexpr Uint32 black_value = 0;
rgb_colour rgb_of_code(int code);
Uint32 colour_from_code(int code);
int code_from_colour(Uint32 value);
void rgb_from_colour(Uint32 value, Uint8* r, Uint8* g, Uint8* b);

// Rectangles take inclusive corners, in order (x1 <= x2, y1 <= y2).
int clear_surface(SDL_Surface* surface, Uint32 colour);
void free_surface(SDL_Surface* surface);
// A picture file (BMP or PNG) as it is stored; null when it cannot be loaded.
SDL_Surface* read_picture(const char* path);
Uint32 read_pixel(SDL_Surface* surface, int x, int y);
void write_pixel(SDL_Surface* surface, int x, int y, Uint32 value);
void outline_rect(SDL_Surface* surface, int x1, int y1, int x2, int y2, Uint32 colour);
void fill_rect(SDL_Surface* surface, int x1, int y1, int x2, int y2, Uint32 colour);
void copy_region(SDL_Surface* source, SDL_Surface* destination, int sx, int sy, int dx, int dy,
                 int w, int h);
void copy_region_to(SDL_Surface* destination, SDL_Surface* source, int sx, int sy, int w, int h,
                    int dx, int dy);
