#include "platform/notice.h"

#include "platform/text.h"
#include "platform/window.h"

namespace {

constexpr int notice_repeats = 5;

} // namespace

// Straight onto the screen surface: back_buffer may not exist yet, and a notice must not wait
// for a frame to be presented.
void show_fatal_notice() {
    if (screen_surface == nullptr) {
        return;
    }
    SDL_Rect whole{0, 0, screen_width, screen_height};
    for (int shown = 0; shown < notice_repeats; ++shown) {
        if (game_font != nullptr) {
            SDL_FillRect(screen_surface, &whole, SDL_MapRGB(screen_surface->format, 0, 0, 0));
            draw_text(screen_surface, nullptr, "CRITICAL ERROR. CHECK LOGFILE!", 0, 0,
                      SDL_MapRGB(screen_surface->format, 255, 0, 0), -1);
        } else {
            SDL_FillRect(screen_surface, &whole, SDL_MapRGB(screen_surface->format, 255, 0, 0));
        }
        SDL_Flip(screen_surface);
    }
}
