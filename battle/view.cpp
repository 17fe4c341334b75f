/*
 * Paints the battle screen into back_buffer; presenting it is left to the callers. draw_board
 * repaints in layers: the squares, the cursor, the top bar with message_line, the balance bar and
 * a blank status strip. show_message stores its text and then runs that whole repaint, while
 * draw_status_line fills the strip separately and so has to be called after it. The colours and
 * tiles follow the shared board, selection and current_player, so those must be up to date before
 * a redraw.
 */
#include "battle/view.h"

#include <cstdarg>
#include <cstdio>

#include "resources/catalogue.h"
#include "battle/model.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/text.h"

char message_line[message_capacity] = "";

namespace {

constexpr Uint8 faded_alpha = 96;
constexpr Uint8 opaque_alpha = 255;
constexpr int cursor_size = 18;
constexpr int balance_height = 22;
constexpr int balance_width = 320;
constexpr int marker_size = 22;
// The marker travels and the background window slides over this many pixels.
constexpr int balance_travel = 298;
constexpr int balance_margin = 12;
constexpr int marker_last_frame = 7;
constexpr int status_height = 12;

constexpr const char* terrain_names[8] = {
    "Terrain: Plain", "Terrain: Grasslands",     "Terrain: Forest",      "Terrain: Water",
    "Terrain: Rock",  "Terrain: Neutral Castle", "Terrain: Dark Castle", "Terrain: Light Castle",
};

constexpr const char* unit_status_formats[unit_type_count] = {
    "Dark Soldier.  Moves Left: %d  (B): Stats", "Dark Knight.   Moves Left: %d  (B): Stats",
    "Dark Archer.   Moves Left: %d  (B): Stats", "Dark Mage.     Moves Left: %d  (B): Stats",
    "Light Soldier. Moves Left: %d  (B): Stats", "Light Knight.  Moves Left: %d  (B): Stats",
    "Light Archer.  Moves Left: %d  (B): Stats", "Light Mage.    Moves Left: %d  (B): Stats",
};

void draw_square(int col, int row) {
    int x = square_x(col);
    int y = square_y(row);
    draw_tile(x, y, static_cast<int>(read_pixel(terrain_map, col, row)));
    const cell& unit = board[col][row];
    // Each of the four kinds has an attack of at least 1, so 0 marks a square without a unit.
    if (unit.attack == 0) {
        return;
    }
    if (selection.col == col && selection.row == row) {
        fill_rect(back_buffer, x, y, x + tile_size - 1, y + tile_size - 1,
                  colour_from_code(colour_selected));
    }
    // Units of the side to move that have nothing left to step are shown faded.
    if (unit.unit_type / 4 == current_player && unit.moves_left < 1) {
        SDL_SetAlpha(tile_sheet, SDL_SRCALPHA, faded_alpha);
    }
    draw_tile(x, y, unit.unit_type);
    // The alpha belongs to the shared tile_sheet; without this reset, tiles drawn later would be
    // faded too.
    SDL_SetAlpha(tile_sheet, SDL_SRCALPHA, opaque_alpha);
}

void draw_balance_bar() {
    int dark = count_units_of(side_dark);
    int light = count_units_of(side_light);
    // With no unit at all there is no share to show.
    if (dark + light == 0) {
        return;
    }
    balance_view view = compute_balance(dark, light);
    copy_region(balance_background, back_buffer, view.background_x, 0, 0, balance_top,
                balance_width, balance_height);
    copy_region(balance_picture, back_buffer, marker_size * view.frame, 0, view.marker_x,
                balance_top, marker_size, marker_size);
}

} // namespace

// The handheld works in single precision throughout, every operation rounded to float; the
// desktop keeps extended precision where its compiler did. The two differ where a product is
// a whole number in exact arithmetic (6 Dark against 1 Light shows frame 0 on the handheld and
// frame 1 on the desktop).
balance_view compute_balance(int dark, int light) {
    // s is the Dark's share and t the Light's. For 3 Dark against 1 Light, s is 0.75 and t is
    // 0.25: the background starts at 74.5 + 12, cut to 86, the frame is 1.75, cut to 1, and the
    // marker is at 235 - 11 = 224. Frame 7 appears only when no Dark unit is left.
    balance_view view{};
    if constexpr (handheld_build) {
        // volatile forces each result to be stored as a float, so the compiler can't carry extra
        // precision into the next step or fuse a multiplication with an addition. For 6 Dark
        // against 1 Light, s rounds up, t falls just short of 1/7, and seven times t is cut to 0.
        volatile float dark_f = static_cast<float>(dark);
        volatile float total = dark_f + static_cast<float>(light);
        volatile float s = dark_f / total;
        volatile float t = 1.0f - s;
        volatile float t_scaled = t * static_cast<float>(balance_travel);
        volatile float background = t_scaled + static_cast<float>(balance_margin);
        volatile float frame = t * static_cast<float>(marker_last_frame);
        volatile float s_scaled = s * static_cast<float>(balance_travel);
        volatile float marker = s_scaled + static_cast<float>(balance_margin);
        view.background_x = static_cast<int>(background);
        view.frame = static_cast<int>(frame);
        view.marker_x = static_cast<int>(marker) - marker_size / 2;
    } else {
        long double s =
            static_cast<long double>(static_cast<float>(dark)) /
            static_cast<long double>(static_cast<float>(dark) + static_cast<float>(light));
        long double t = 1.0L - s;
        long double background = t * balance_travel + balance_margin;
        // Only the frame and the marker round their share to float first; the background uses t
        // unrounded. With 6 Dark against 1 Light the rounded t lies just above 1/7, so the frame
        // becomes 1.
        long double frame = static_cast<long double>(static_cast<float>(t)) * marker_last_frame;
        long double marker =
            static_cast<long double>(static_cast<float>(s)) * balance_travel + balance_margin;
        view.background_x = static_cast<int>(background);
        view.frame = static_cast<int>(frame);
        view.marker_x = static_cast<int>(marker) - marker_size / 2;
    }
    return view;
}

int square_x(int col) {
    return col * tile_size;
}

int square_y(int row) {
    return row * tile_size + board_top;
}

void draw_tile(int x, int y, int n) {
    copy_region(tile_sheet, back_buffer, tile_sheet_x(n), tile_sheet_y(n), x, y, tile_size,
                tile_size);
}

void draw_cursor() {
    if (side_is_computer(current_player)) {
        return;
    }
    SDL_Surface* picture = cursor_picture;
    // The move cursor means a step is still possible; a selected unit with 0 moves left, which can
    // only attack, gets the ordinary one. has_selection must be tested first because selected_cell
    // requires a selection.
    if (has_selection() && selected_cell().moves_left >= 1) {
        picture = move_cursor_picture;
    }
    copy_region(picture, back_buffer, 0, 0, square_x(cursor_col) - 1, square_y(cursor_row) - 1,
                cursor_size, cursor_size);
}

void draw_board() {
    // Repainting the squares removes the threat highlights, and only the selected square gets its
    // colour back here. Callers that still need the threats shown call show_threats afterwards.
    for (int row = 0; row < board_rows; ++row) {
        for (int col = 0; col < board_cols; ++col) {
            draw_square(col, row);
        }
    }
    draw_cursor();
    int w = back_buffer->w;
    int h = back_buffer->h;
    fill_rect(back_buffer, 0, 0, w, board_top - 2, colour_from_code(colour_white));
    // The black line comes after the cursor, so it takes the top row of a cursor on row 0.
    fill_rect(back_buffer, 0, board_top - 1, w, board_top - 1, colour_from_code(colour_black));
    draw_text_centred(back_buffer, nullptr, message_line, w / 2, 1, black_value, colour_white);
    draw_balance_bar();
    fill_rect(back_buffer, 0, h - (status_height - 1), w, h, colour_from_code(colour_white));
}

void draw_status_line(int col, int row) {
    if (side_is_computer(side_dark) && side_is_computer(side_light)) {
        return;
    }
    // A selected unit takes precedence over the square passed in.
    if (has_selection()) {
        col = selection.col;
        row = selection.row;
    }
    char text[64] = "";
    int terrain = static_cast<int>(read_pixel(terrain_map, col, row));
    if (terrain >= terrain_plain && terrain <= terrain_light_castle) {
        std::snprintf(text, sizeof text, "%s", terrain_names[terrain - terrain_plain]);
    }
    const cell& unit = board[col][row];
    // A unit's text replaces the terrain name. The range test also keeps an empty square's type
    // from indexing the formats.
    if (unit.unit_type >= 0 && unit.unit_type < unit_type_count) {
        int moves = unit.moves_left == move_over ? 0 : unit.moves_left;
        std::snprintf(text, sizeof text, unit_status_formats[unit.unit_type], moves);
    }
    int w = back_buffer->w;
    int h = back_buffer->h;
    int strip_colour = has_selection() ? colour_selected : colour_white;
    fill_rect(back_buffer, 0, h - status_height, w, h, colour_from_code(strip_colour));
    draw_text(back_buffer, nullptr, text, 0, h - status_height, black_value, strip_colour);
}

void show_message(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Text beyond 63 characters is cut off, and the result stays in the top bar through later
    // redraws until the next call.
    std::vsnprintf(message_line, sizeof message_line, format, arguments);
    va_end(arguments);
    draw_board();
}
