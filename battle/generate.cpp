#include "battle/generate.h"

#include "battle/model.h"
#include "platform/draw.h"
#include "platform/log.h"
#include "platform/random.h"

namespace {

constexpr int seed_count = 50;
constexpr int growth_passes = 15;
constexpr int rock_count = 8;
constexpr int castle_count = 8;
// Neutral castles stand in the middle columns, clear of both home blocks.
constexpr int castle_first_col = 4;
constexpr int castle_col_span = 11;
// The home blocks are 3 x 3, in the first and the last columns; their rows start anywhere from
// 0 to 9, so the block always fits.
constexpr int home_block_size = 3;
constexpr int home_row_span = board_rows - home_block_size + 1;

// A copy of terrain_map taken at the start of every growth pass, so that a square reached in
// one pass does not grow on before the next.
SDL_Surface* growth_snapshot = nullptr;

// The armies by (col offset, row offset) from the top-left of each home block.
struct placement {
    int dc;
    int dr;
    int unit_type;
};
constexpr placement dark_army[8] = {
    {0, 0, 2}, {1, 0, 1}, {2, 0, 0}, {0, 1, 3}, {2, 1, 0}, {0, 2, 2}, {1, 2, 1}, {2, 2, 0},
};
constexpr placement light_army[8] = {
    {0, 0, 4}, {1, 0, 5}, {2, 0, 6}, {0, 1, 4}, {2, 1, 7}, {0, 2, 4}, {1, 2, 5}, {2, 2, 6},
};

void put_terrain(int col, int row, int code) {
    write_pixel(terrain_map, col, row, static_cast<Uint32>(code));
}

void scatter_seeds() {
    for (int i = 0; i < seed_count; ++i) {
        int d1 = draw_random();
        int d2 = draw_random();
        int d3 = draw_random();
        put_terrain(d1 % board_cols, d2 % board_rows, terrain_plain + d3 % 3);
    }
}

// Grasslands and forest spread up or to the left; an offset of 0 rewrites the square itself.
void spread_from(int col, int row, int code) {
    bool vertical = draw_random() % 2 == 1;
    int offset = draw_random() % 2 - 1;
    if (vertical) {
        put_terrain(col, row + offset, code);
    } else {
        put_terrain(col + offset, row, code);
    }
}

void grow_once() {
    copy_region(terrain_map, growth_snapshot, 0, 0, 0, 0, board_cols, board_rows);
    for (int row = 0; row < board_rows; ++row) {
        for (int col = 0; col < board_cols; ++col) {
            int code = static_cast<int>(read_pixel(growth_snapshot, col, row));
            if (code == terrain_grasslands) {
                spread_from(col, row, code);
            } else if (code == terrain_forest) {
                if (draw_random() % 2 == 1) {
                    continue;
                }
                spread_from(col, row, code);
            }
        }
    }
}

void scatter_rocks() {
    for (int i = 0; i < rock_count; ++i) {
        int d1 = draw_random();
        int d2 = draw_random();
        put_terrain(d1 % board_cols, d2 % board_rows, terrain_rock);
    }
}

void scatter_castles() {
    for (int i = 0; i < castle_count; ++i) {
        int d1 = draw_random();
        int d2 = draw_random();
        put_terrain(castle_first_col + d1 % castle_col_span, d2 % board_rows,
                    terrain_neutral_castle);
    }
}

void place_home(int first_col, int first_row, int castle_code, const placement (&army)[8]) {
    fill_rect(terrain_map, first_col, first_row, first_col + home_block_size - 1,
              first_row + home_block_size - 1, terrain_plain);
    put_terrain(first_col + 1, first_row + 1, castle_code);
    for (const placement& unit : army) {
        board[first_col + unit.dc][first_row + unit.dr] = new_unit(unit.unit_type);
    }
}

} // namespace

void generate_battlefield() {
    fill_rect(terrain_map, 0, 0, board_cols - 1, board_rows - 1, terrain_plain);
    // The same pixel layout as the map, so that the whole-surface copy keeps the raw codes.
    const SDL_PixelFormat* format = terrain_map->format;
    growth_snapshot = SDL_CreateRGBSurface(surface_flags, board_cols, board_rows, 16, format->Rmask,
                                           format->Gmask, format->Bmask, 0);
    if (growth_snapshot == nullptr) {
        exit_with_error("Unable to create the growth snapshot: %s", SDL_GetError());
    }
    scatter_seeds();
    for (int pass = 0; pass < growth_passes; ++pass) {
        grow_once();
    }
    scatter_rocks();
    scatter_castles();
    free_surface(growth_snapshot);
    growth_snapshot = nullptr;
    place_home_armies();
}

void place_home_armies() {
    int d1 = draw_random();
    int d2 = draw_random();
    int a = d1 % home_row_span;
    int b = d2 % home_row_span;
    place_home(0, a, terrain_dark_castle, dark_army);
    place_home(board_cols - home_block_size, b, terrain_light_castle, light_army);
}
