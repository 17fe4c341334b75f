#include "platform/window.h"

#include <cstring>

#include "platform/log.h"
#include "platform/window_wait.h"

SDL_Surface* screen_surface = nullptr;
SDL_Surface* back_buffer = nullptr;
int requested_scale = 0;
bool requested_fullscreen = false;

namespace {

using pixel = Uint16;

// The desktop's size, as SDL gives it before the first mode is set; 0 when unknown.
int desktop_width = 0;
int desktop_height = 0;
Uint32 mode_flags = 0;
// The window's scale, kept for the way back from full screen.
int window_scale = 1;
bool fullscreen = false;
// Where the picture lies on the screen, and its scale.
int picture_scale = 1;
int picture_x = 0;
int picture_y = 0;

// The frame last presented, as the game drew it.
pixel presented[screen_height][screen_width];
bool presented_valid = false;

const pixel* row_of(const SDL_Surface* surface, int y) {
    return reinterpret_cast<const pixel*>(static_cast<const Uint8*>(surface->pixels) +
                                          y * surface->pitch);
}

bool same_as_presented(SDL_Surface* buffer) {
    SDL_LockSurface(buffer);
    bool same = true;
    for (int y = 0; y < screen_height && same; ++y) {
        same = std::memcmp(row_of(buffer, y), presented[y], sizeof presented[y]) == 0;
    }
    SDL_UnlockSurface(buffer);
    return same;
}

void remember(SDL_Surface* buffer) {
    SDL_LockSurface(buffer);
    for (int y = 0; y < screen_height; ++y) {
        std::memcpy(presented[y], row_of(buffer, y), sizeof presented[y]);
    }
    SDL_UnlockSurface(buffer);
    presented_valid = true;
}

// Nearest neighbour: each pixel of the frame becomes a picture_scale x picture_scale block; the
// first line of a row of blocks is built pixel by pixel, the others are copies of it.
void show_presented() {
    SDL_LockSurface(screen_surface);
    int n = picture_scale;
    for (int y = 0; y < screen_height; ++y) {
        Uint8* first = static_cast<Uint8*>(screen_surface->pixels) +
                       (picture_y + y * n) * screen_surface->pitch +
                       picture_x * static_cast<int>(sizeof(pixel));
        pixel* line = reinterpret_cast<pixel*>(first);
        if (n == 1) {
            std::memcpy(line, presented[y], sizeof presented[y]);
            continue;
        }
        for (int x = 0; x < screen_width; ++x) {
            for (int k = 0; k < n; ++k) {
                line[x * n + k] = presented[y][x];
            }
        }
        for (int k = 1; k < n; ++k) {
            std::memcpy(first + k * screen_surface->pitch, first, sizeof(pixel) * screen_width * n);
        }
    }
    SDL_UnlockSurface(screen_surface);
    SDL_Flip(screen_surface);
}

// Whether a full screen can show the whole picture: a desktop smaller than it at scale 1
// (640 x 200, or narrower than 320) would put the picture partly off the screen, and presenting
// would write outside the screen's memory. A desktop of unknown size gives a screen of the
// window's size.
bool fullscreen_fits() {
    return desktop_width == 0 || desktop_height == 0 ||
           (desktop_width >= screen_width && desktop_height >= screen_height);
}

// Full screen fills the desktop and centres the picture at the largest whole scale that fits;
// a window is exactly the picture at the window's scale.
bool set_mode(bool full) {
    int width = screen_width * window_scale;
    int height = screen_height * window_scale;
    if (full && desktop_width > 0 && desktop_height > 0) {
        width = desktop_width;
        height = desktop_height;
    }
    SDL_Surface* screen =
        SDL_SetVideoMode(width, height, 16, mode_flags | (full ? SDL_FULLSCREEN : 0));
    if (screen == nullptr) {
        return false;
    }
    int scale = full ? fitting_scale(screen->w, screen->h, 100) : window_scale;
    // Whatever size SDL gave, the picture is drawn only inside it.
    if (screen->w < screen_width * scale || screen->h < screen_height * scale) {
        log_line("The screen SDL gave is %d x %d, too small for the picture at scale %d", screen->w,
                 screen->h, scale);
        return false;
    }
    screen_surface = screen;
    fullscreen = full;
    picture_scale = scale;
    picture_x = (screen->w - screen_width * picture_scale) / 2;
    picture_y = (screen->h - screen_height * picture_scale) / 2;
    // Black around the picture, and black to begin with: not every SDL clears a new screen.
    SDL_FillRect(screen, nullptr, 0);
    find_event_connection();
    return true;
}

SDL_Surface* new_game_buffer() {
    return SDL_CreateRGBSurface(surface_flags, screen_width, screen_height, 16, 0, 0, 0, 0);
}

} // namespace

int fitting_scale(int desktop_width, int desktop_height, int percent) {
    int scale = 1;
    while (screen_height * (scale + 1) * 100 <= desktop_height * percent &&
           screen_width * (scale + 1) <= desktop_width) {
        ++scale;
    }
    return scale;
}

bool open_video_mode(Uint32 flags) {
    mode_flags = flags;
    presented_valid = false;
    if (handheld_build) {
        screen_surface = SDL_SetVideoMode(screen_width, screen_height, 16, flags);
        if (screen_surface == nullptr) {
            return false;
        }
        // Not every SDL clears a new screen (sdl12-compat leaves stale memory in it).
        SDL_FillRect(screen_surface, nullptr, 0);
        find_event_connection();
        return true;
    }
    // Before the first mode is set, the current mode is the desktop's.
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    desktop_width = info != nullptr ? info->current_w : 0;
    desktop_height = info != nullptr ? info->current_h : 0;
    window_scale = requested_scale != 0
                       ? requested_scale
                       : fitting_scale(desktop_width, desktop_height, fitted_height_percent);
    bool full = requested_fullscreen && fullscreen_fits();
    if (full != requested_fullscreen) {
        log_line("The desktop, %d x %d, cannot hold the picture full screen: a window instead",
                 desktop_width, desktop_height);
    }
    if (!set_mode(full) && !(full && set_mode(false))) {
        return false;
    }
    // At scale 1 in a window the game draws straight into the screen, as it always did.
    if (screen_surface->w == screen_width && screen_surface->h == screen_height) {
        back_buffer = screen_surface;
    } else {
        back_buffer = new_game_buffer();
    }
    return back_buffer != nullptr;
}

void toggle_fullscreen() {
    if (handheld_build || screen_surface == nullptr || back_buffer == nullptr) {
        return;
    }
    if (!fullscreen && !fullscreen_fits()) {
        log_line("The desktop, %d x %d, cannot hold the picture full screen", desktop_width,
                 desktop_height);
        return;
    }
    if (!presented_valid) {
        remember(back_buffer);
    }
    // The screen is about to be replaced: a game drawing into it gets a buffer of its own,
    // holding what it has drawn so far.
    if (back_buffer == screen_surface) {
        SDL_Surface* own = new_game_buffer();
        if (own == nullptr) {
            return;
        }
        SDL_BlitSurface(screen_surface, nullptr, own, nullptr);
        back_buffer = own;
    }
    if (!set_mode(!fullscreen) && !set_mode(fullscreen)) {
        exit_with_error("Unable to set video mode: %s", SDL_GetError());
    }
    show_presented();
}

void redraw_exposed_window() {
    if (screen_surface == nullptr || back_buffer == nullptr || !presented_valid) {
        return;
    }
    if (back_buffer != screen_surface) {
        show_presented();
    } else if (same_as_presented(screen_surface)) {
        SDL_Flip(screen_surface);
    } else {
        // Drawn into since: the next present shows it.
        presented_valid = false;
    }
}

frame_overlay_fn frame_overlay = nullptr;

namespace {

void present_buffer() {
    if (presented_valid && same_as_presented(back_buffer)) {
        return;
    }
    remember(back_buffer);
    if (back_buffer == screen_surface) {
        SDL_Flip(screen_surface);
    } else {
        show_presented();
    }
}

} // namespace

void present_frame() {
    if (frame_overlay == nullptr) {
        present_buffer();
        return;
    }
    frame_overlay(true);
    present_buffer();
    frame_overlay(false);
}

int shown_scale() {
    return picture_scale;
}

bool shown_fullscreen() {
    return fullscreen;
}
