/*
 * Composes the title page in back_buffer, the full-screen picture first since it covers
 * everything, then the text picture, one option band and the hint. It presents no frame, so a
 * caller can still draw a panel on top.
 */
#include "screens/title.h"

#include "platform/draw.h"
#include "platform/text.h"
#include "resources/catalogue.h"

namespace {

constexpr int band_height = 20;
constexpr int band_width = 160;
constexpr int band_left = 80;
constexpr int band_top = 210;
constexpr int title_text_w = 160;
constexpr int title_text_h = 72;
constexpr int title_text_left = 80;
constexpr int hint_middle = 160;
constexpr int hint_top = 230;

} // namespace

void draw_title_page(int choice) {
    copy_region(title_picture, back_buffer, 0, 0, 0, 0, screen_width, screen_height);
    copy_region(title_text_picture, back_buffer, 0, 0, title_text_left, 0, title_text_w,
                title_text_h);
    // The strip holds its bands one below the other: choice 3 copies from y 60.
    copy_region(options_strip, back_buffer, 0, choice * band_height, band_left, band_top,
                band_width, band_height);
    draw_text_centred(back_buffer, nullptr, "(B) to change, (A) to confirm", hint_middle, hint_top,
                      black_value, -1);
}
