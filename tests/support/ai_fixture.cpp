/*
 * Builds bare battlefields straight into the game's globals and compares drawn surfaces as plain
 * pixel copies. A test lays the plain field first, since that makes sure terrain_map exists, then
 * adds terrain and units, and releases the field at the end. Draw recording puts a wrapper into
 * the installed source table, which notes the time and then lets the earlier source do the draw.
 */
#include "tests/support/ai_fixture.h"

#include "platform/draw.h"
#include "platform/input.h"
#include "platform/sources.h"

namespace {

// True only while terrain_map is a surface made here, so that releasing the field leaves the
// start-up's own surface alone.
bool own_terrain_map = false;
draw_source_fn passed_source = nullptr;

int recording_draw() {
    draw_times.push_back(current_ticks());
    return passed_source();
}

} // namespace

std::vector<Uint32> draw_times;

void make_plain_battlefield() {
    if (terrain_map == nullptr) {
        terrain_map = SDL_CreateRGBSurface(0, board_cols, board_rows, 16, 0, 0, 0, 0);
        own_terrain_map = true;
    }
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            board[col][row] = cell{0, 0, moves_empty, 0, no_unit};
            put_terrain(col, row, terrain_plain);
        }
    }
    selection = {-1, -1};
    current_player = side_dark;
    turn_number = 1;
    winner = no_side;
    units_to_move = 0;
}

void release_plain_battlefield() {
    if (own_terrain_map) {
        SDL_FreeSurface(terrain_map);
        terrain_map = nullptr;
        own_terrain_map = false;
    }
}

void put_terrain(int col, int row, int code) {
    write_pixel(terrain_map, col, row, static_cast<Uint32>(code));
}

void put_unit(int col, int row, int type) {
    // Dark and light units of a kind share one row of figures: the light archer, type 6, reads row
    // 2 like the dark archer. The board still stores the full type.
    const unit_stats& stats = dark_unit_stats[type % 4];
    board[col][row] = cell{stats.attack, stats.defence, stats.movement, stats.attack_range, type};
}

void wall_in(int col, int row, int code) {
    for (int dc = -1; dc <= 1; ++dc) {
        for (int dr = -1; dr <= 1; ++dr) {
            int c = col + dc;
            int r = row + dr;
            if ((dc != 0 || dr != 0) && c >= 0 && c < board_cols && r >= 0 && r < board_rows) {
                put_terrain(c, r, code);
            }
        }
    }
}

void record_draw_times() {
    // Call this once per installed source table: a second call would save recording_draw as its
    // own source and recurse without end.
    draw_times.clear();
    source_table recording = installed_sources;
    passed_source = recording.draws;
    recording.draws = recording_draw;
    install_sources(recording);
}

pixel_copy copy_pixels(SDL_Surface* surface) {
    pixel_copy copy;
    copy.w = surface->w;
    copy.h = surface->h;
    copy.pixels.reserve(static_cast<std::size_t>(copy.w * copy.h));
    for (int y = 0; y < copy.h; ++y) {
        for (int x = 0; x < copy.w; ++x) {
            copy.pixels.push_back(read_pixel(surface, x, y));
        }
    }
    return copy;
}

// Points outside give pixel_outside, so same_area finds two copies equal wherever its rectangle
// lies beyond both.
Uint32 pixel_at(const pixel_copy& copy, int x, int y) {
    if (x < 0 || y < 0 || x >= copy.w || y >= copy.h) {
        return pixel_outside;
    }
    return copy.pixels[static_cast<std::size_t>(y * copy.w + x)];
}

bool same_area(const pixel_copy& a, const pixel_copy& b, int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            if (pixel_at(a, x, y) != pixel_at(b, x, y)) {
                return false;
            }
        }
    }
    return true;
}
