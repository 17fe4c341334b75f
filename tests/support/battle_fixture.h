// A small battle without the data files: the video surfaces, a tile sheet and pictures whose
// pixels tell which tile, frame or window was copied, a terrain map of Plain, an empty board,
// the mixer with silent sounds that stay on their channels, and the virtual clock and input.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <vector>

#include "battle/model.h"

// Solid colour of tile n of the fixture's tile sheet; a unit tile (0..7) leaves its top-left
// 3 x 3 pixels transparent so that what lies under it shows there.
Uint32 fixture_tile_colour(int n);
constexpr int fixture_tile_hole = 3;
// The two cursors are 18 x 18 rings in these colours, transparent inside.
Uint32 fixture_cursor_colour();
Uint32 fixture_move_cursor_colour();
// Raw pixel values of the balance pictures: the background's column x holds x + 1, and the
// marker sheet's column x holds marker_base + x.
constexpr Uint32 fixture_marker_base = 0x8000;

// Opens SDL with the dummy drivers, the video mode and everything the battle draws with, and
// puts the virtual sources in place (clock, scripted events, seed 1).
void open_battle_fixture();
void close_battle_fixture();

// Back to an empty board of Plain, Dark to move, both sides human, nothing selected, no
// message, no input held, all channels silent.
void reset_battle();
void set_unit_at(int col, int row, int unit_type);
void set_terrain_at(int col, int row, int code);
void select_square(int col, int row);

// The sounds started since the last reset, in the order they were started.
std::vector<Mix_Chunk*> sounds_played();

Uint32 back_pixel(int x, int y);
// The top-left pixel of a square of the board, below the top bar.
int fixture_square_x(int col);
int fixture_square_y(int row);
