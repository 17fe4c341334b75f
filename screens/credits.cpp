#include "screens/credits.h"

#include "platform/draw.h"
#include "platform/input.h"
#include "platform/text.h"

namespace {

// The picture at the top of the page, in the tile sheet beside the tiles.
constexpr int picture_x = 81;
constexpr int picture_y = 0;
constexpr int picture_w = 205;
constexpr int picture_h = 64;
constexpr int picture_left = 60;
constexpr int picture_top = 20;

constexpr int page_middle = 160;

struct credits_line {
    const char* text;
    int top;
};

constexpr credits_line credits_lines[] = {
    {"By Tobrin", 120},
    {"SDL and GP2X version by Vessany", 135},
    {"Music by Merrow", 150},
    {"Press (A) to continue", 200},
};

} // namespace

void show_credits() {
    // White in back_buffer's own format, which is not always the screen's (colour_from_code).
    clear_surface(back_buffer, SDL_MapRGB(back_buffer->format, 255, 255, 255));
    copy_region(tile_sheet, back_buffer, picture_x, picture_y, picture_left, picture_top, picture_w,
                picture_h);
    for (const credits_line& line : credits_lines) {
        draw_text_centred(back_buffer, nullptr, line.text, page_middle, line.top, black_value,
                          colour_white);
    }
    present_frame();
    // The (A) that opened the page must not close it.
    clear_input();
    do {
        poll_input();
    } while (action_button != action_confirm);
}
