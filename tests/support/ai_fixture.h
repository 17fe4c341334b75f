// Hand-made battlefields for the computer player's and the screens' tests.
#pragma once

#include <SDL.h>
#include <vector>

#include "battle/model.h"

constexpr int dark_soldier = 0;
constexpr int dark_knight = 1;
constexpr int dark_archer = 2;
constexpr int dark_mage = 3;
constexpr int light_soldier = 4;
constexpr int light_knight = 5;
constexpr int light_archer = 6;
constexpr int light_mage = 7;

// Every square Plain and empty, nothing selected, the Dark to move on turn 1, no winner. Uses
// the start-up's terrain_map when there is one, else makes its own 20 x 12 surface.
void make_plain_battlefield();
// Frees the terrain surface if make_plain_battlefield made it.
void release_plain_battlefield();

void put_terrain(int col, int row, int code);
// A fresh unit of the type, with its full movement.
void put_unit(int col, int row, int type);
// The eight neighbours of the square (those on the board) get the terrain code.
void wall_in(int col, int row, int code);

// Records the virtual time of every draw, passing the draws through from the source in place.
void record_draw_times();
extern std::vector<Uint32> draw_times;

// A copy of back_buffer's pixels, and reading one of them.
struct pixel_copy {
    int w = 0;
    int h = 0;
    std::vector<Uint32> pixels;
};
pixel_copy copy_pixels(SDL_Surface* surface);
Uint32 pixel_at(const pixel_copy& copy, int x, int y);
// The rectangle (x1, y1)-(x2, y2) of two copies differs nowhere.
bool same_area(const pixel_copy& a, const pixel_copy& b, int x1, int y1, int x2, int y2);
