/*
 * Sets up by hand what the battle code reads from its globals, with synthetic pictures and silent
 * sounds in place of the data files. Opening goes from the drivers and video mode to the surfaces,
 * the font, the mixer and the unit table, and ends with a reset; closing takes this down and puts
 * the program's own sources back. Between tests the reset restores the shared state without
 * reopening SDL. The helpers then place units and terrain, and read back what was drawn or played.
 */
#include "tests/support/battle_fixture.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "battle/view.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/text.h"
#include "tests/support/harness.h"

namespace {

constexpr int fixture_audio_rate = 22050;
// Long enough that no sound ends while a test runs, so each stays on its channel.
constexpr int silence_bytes = fixture_audio_rate * 2 * 2 * 30;
// Mix_QuickLoad_RAW points the chunks at these bytes instead of copying them, so the vector must
// not be resized or emptied while a chunk is in use.
std::vector<Uint8> silence;
// Set near the end of a complete opening and cleared first on closing, so a second close does
// nothing.
bool fixture_open = false;

Mix_Chunk** const fixture_sounds[] = {&sound_hit,    &sound_arrow,   &sound_fireball,
                                      &sound_spawn,  &sound_castle,  &sound_step,
                                      &sound_chains, &sound_gameover};

SDL_Surface* new_surface(int w, int h) {
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0, 0, 0, 0);
    EXPECT_NE(nullptr, surface);
    return surface;
}

// Takes the pixel format from screen_surface, so the video mode must be set before any colour is
// asked for.
Uint32 map(Uint8 r, Uint8 g, Uint8 b) {
    return SDL_MapRGB(screen_surface->format, r, g, b);
}

Uint32 key() {
    return map(key_colour.r, key_colour.g, key_colour.b);
}

SDL_Surface* make_tile_sheet() {
    SDL_Surface* sheet = new_surface(128, 64);
    clear_surface(sheet, key());
    for (int n = 0; n < 16; ++n) {
        int x = tile_sheet_x(n);
        int y = tile_sheet_y(n);
        fill_rect(sheet, x, y, x + tile_size - 1, y + tile_size - 1, fixture_tile_colour(n));
        if (n < unit_type_count) {
            fill_rect(sheet, x, y, x + fixture_tile_hole - 1, y + fixture_tile_hole - 1, key());
        }
    }
    SDL_SetColorKey(sheet, SDL_SRCCOLORKEY, key());
    return sheet;
}

SDL_Surface* make_cursor(Uint32 colour) {
    SDL_Surface* cursor = new_surface(18, 18);
    clear_surface(cursor, key());
    outline_rect(cursor, 0, 0, 17, 17, colour);
    SDL_SetColorKey(cursor, SDL_SRCCOLORKEY, key());
    return cursor;
}

// The raw value gives away the source column of a copied pixel. The two strips cannot be confused:
// the background holds 1 to 640, the marker sheet 0x8000 to 0x80AF, and both ranges fit in 16
// bits.
SDL_Surface* make_counting_strip(int w, Uint32 base) {
    SDL_Surface* strip = new_surface(w, 22);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < 22; ++y) {
            write_pixel(strip, x, y, base + static_cast<Uint32>(x));
        }
    }
    return strip;
}

// The game's own font, from the source tree (the fixture runs in no particular directory).
std::string source_font_path() {
    return std::string(CORVANTH_SOURCE_DIR) + "/" + font_path;
}

void free_and_clear(SDL_Surface*& surface) {
    if (surface != nullptr) {
        SDL_FreeSurface(surface);
    }
    surface = nullptr;
}

} // namespace

// Tile 9 gives red 142, green 132 and blue 200. For tiles 0 to 15 each channel stays within a
// byte, and red's step of 14 is wider than the 8 that one level of a five-bit channel covers, so
// the tiles stay distinct in 16 bits.
Uint32 fixture_tile_colour(int n) {
    return map(static_cast<Uint8>(16 + n * 14), static_cast<Uint8>(240 - n * 12),
               static_cast<Uint8>(n < 8 ? 40 : 200));
}

Uint32 fixture_cursor_colour() {
    return map(250, 200, 0);
}
Uint32 fixture_move_cursor_colour() {
    return map(0, 250, 120);
}

void open_battle_fixture() {
    use_headless_drivers();
    use_headless_sources(1);
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO));
    screen_surface = SDL_SetVideoMode(screen_width, screen_height, 16, SDL_SWSURFACE);
    ASSERT_NE(nullptr, screen_surface);
    // Off the handheld this is only a second name for the screen, which decides below whether it
    // is freed.
    back_buffer = handheld_build ? new_surface(screen_width, screen_height) : screen_surface;
    tile_sheet = make_tile_sheet();
    cursor_picture = make_cursor(fixture_cursor_colour());
    move_cursor_picture = make_cursor(fixture_move_cursor_colour());
    balance_background = make_counting_strip(640, 1);
    balance_picture = make_counting_strip(176, fixture_marker_base);
    terrain_map = SDL_CreateRGBSurface(0, board_cols, board_rows, 16, 0, 0, 0, 0);
    ASSERT_NE(nullptr, terrain_map);
    ASSERT_EQ(0, TTF_Init());
    game_font = TTF_OpenFont(source_font_path().c_str(), font_point_size);
    ASSERT_NE(nullptr, game_font);
    ASSERT_EQ(0, Mix_OpenAudio(fixture_audio_rate, AUDIO_S16SYS, 2, 1024));
    silence.assign(silence_bytes, 0);
    for (Mix_Chunk** sound : fixture_sounds) {
        *sound = Mix_QuickLoad_RAW(silence.data(), silence_bytes);
    }
    setup_unit_table();
    fixture_open = true;
    // Comes last because the reset writes to the terrain map and back buffer and halts the mixer's
    // channels.
    reset_battle();
}

void close_battle_fixture() {
    if (!fixture_open) {
        return;
    }
    fixture_open = false;
    Mix_HaltChannel(-1);
    for (Mix_Chunk** sound : fixture_sounds) {
        Mix_FreeChunk(*sound);
        *sound = nullptr;
    }
    Mix_CloseAudio();
    // A font has to be closed while SDL_ttf is still running, so this comes before TTF_Quit.
    close_game_font();
    TTF_Quit();
    free_and_clear(terrain_map);
    free_and_clear(balance_picture);
    free_and_clear(balance_background);
    free_and_clear(move_cursor_picture);
    free_and_clear(cursor_picture);
    free_and_clear(tile_sheet);
    // The screen surface belongs to SDL and goes with SDL_Quit; only a separate back buffer is
    // freed here.
    if (back_buffer != screen_surface) {
        free_and_clear(back_buffer);
    }
    back_buffer = nullptr;
    screen_surface = nullptr;
    SDL_Quit();
    clear_script();
    poll_hook = nullptr;
    install_sources(program_sources);
}

void reset_battle() {
    clear_board();
    // A terrain code is stored as the raw pixel value, one pixel per square, and the far corner is
    // included in the fill.
    fill_rect(terrain_map, 0, 0, board_cols - 1, board_rows - 1, terrain_plain);
    player_is_cpu[0] = 0;
    player_is_cpu[1] = 0;
    current_player = side_dark;
    turn_number = 1;
    units_to_move = 0;
    winner = no_side;
    selection = {-1, -1};
    cursor_col = 10;
    cursor_row = 6;
    message_line[0] = '\0';
    clear_input();
    Mix_HaltChannel(-1);
    use_headless_sources(1);
    clear_surface(back_buffer, 0);
}

void set_unit_at(int col, int row, int unit_type) {
    board[col][row] = new_unit(unit_type);
}

void set_terrain_at(int col, int row, int code) {
    write_pixel(terrain_map, col, row, static_cast<Uint32>(code));
}

void select_square(int col, int row) {
    selection = {col, row};
}

std::vector<Mix_Chunk*> sounds_played() {
    std::vector<Mix_Chunk*> played;
    // An argument of -1 only asks for the number of channels and changes nothing.
    int channels = Mix_AllocateChannels(-1);
    // Channel order is starting order as long as each sound takes the first free channel, which
    // holds because the long silence keeps earlier channels busy.
    for (int channel = 0; channel < channels; ++channel) {
        if (Mix_Playing(channel) != 0) {
            played.push_back(Mix_GetChunk(channel));
        }
    }
    return played;
}

Uint32 back_pixel(int x, int y) {
    return read_pixel(back_buffer, x, y);
}

int fixture_square_x(int col) {
    return col * 16;
}

// The top bar takes 14 pixels, so square (10, 6) starts at pixel (160, 110).
int fixture_square_y(int row) {
    return row * 16 + 14;
}
