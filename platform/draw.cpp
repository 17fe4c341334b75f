/*
 * Wraps SDL surfaces for a game that works in plain ints and colour codes: fills, outlines, single
 * pixels, copies and picture loading. Codes become RGB through colour_table and then pixel values
 * in the format of screen_surface, which must exist before any colour is converted. The fills go
 * through fill_area, and the pixel functions share one bounds check and address calculation.
 */
#include "platform/draw.h"

#include <SDL_image.h>

SDL_Surface* tile_sheet = nullptr;

namespace {

struct coded_colour {
    int code;
    rgb_colour rgb;
};

// The game's fixed colours; every other code is red.
constexpr coded_colour colour_table[] = {
    {colour_black, {0, 0, 0}},          {colour_threatened, {86, 87, 194}},
    {colour_selected, {170, 170, 255}}, {colour_white, {255, 255, 255}},
    {colour_key, key_colour},           {colour_also_white, {255, 255, 255}},
    {colour_also_black, {0, 0, 0}},
};
constexpr rgb_colour unknown_colour{255, 0, 0};

// SDL's rectangles hold 16-bit positions and sizes; the game passes ints.
SDL_Rect make_rect(int x, int y, int w, int h) {
    // The casts keep only the low 16 bits, so sizes must not be negative: a width of -1 would
    // become 65535. Negative positions down to -32768 survive.
    SDL_Rect rect;
    rect.x = static_cast<Sint16>(x);
    rect.y = static_cast<Sint16>(y);
    rect.w = static_cast<Uint16>(w);
    rect.h = static_cast<Uint16>(h);
    return rect;
}

void fill_area(SDL_Surface* surface, int x, int y, int w, int h, Uint32 colour) {
    // SDL 1.2 may write the clipped area back into the rectangle, so each fill gets its own.
    SDL_Rect rect = make_rect(x, y, w, h);
    SDL_FillRect(surface, &rect, colour);
}

bool outside(const SDL_Surface* surface, int x, int y) {
    return x < 0 || y < 0 || x >= surface->w || y >= surface->h;
}

Uint8* pixel_address(SDL_Surface* surface, int x, int y) {
    // The pitch is in bytes and may include padding at the end of a row, so the sum is done on
    // bytes and not on pixels.
    return static_cast<Uint8*>(surface->pixels) + y * surface->pitch +
           x * surface->format->BytesPerPixel;
}

} // namespace

rgb_colour rgb_of_code(int code) {
    for (const coded_colour& entry : colour_table) {
        if (entry.code == code) {
            return entry.rgb;
        }
    }
    return unknown_colour;
}

Uint32 colour_from_code(int code) {
    rgb_colour rgb = rgb_of_code(code);
    return SDL_MapRGB(screen_surface->format, rgb.r, rgb.g, rgb.b);
}

// A later match overrides an earlier one, so when two colours map to the same pixel value the
// higher code wins.
int code_from_colour(Uint32 value) {
    // A value that matches no candidate gives 0.
    int code = 0;
    for (int candidate = colour_threatened; candidate <= colour_key; ++candidate) {
        if (value == colour_from_code(candidate)) {
            code = candidate;
        }
    }
    return code;
}

void rgb_from_colour(Uint32 value, Uint8* r, Uint8* g, Uint8* b) {
    SDL_GetRGB(value, screen_surface->format, r, g, b);
}

int clear_surface(SDL_Surface* surface, Uint32 colour) {
    fill_area(surface, 0, 0, surface->w, surface->h, colour);
    return 0;
}

void free_surface(SDL_Surface* surface) {
    SDL_FreeSurface(surface);
}

// Gives null when the picture cannot be loaded. The caller owns the surface and releases it with
// free_surface; its pixel format may differ from the screen's.
SDL_Surface* read_picture(const char* path) {
    return IMG_Load(path);
}

Uint32 read_pixel(SDL_Surface* surface, int x, int y) {
    if (outside(surface, x, y)) {
        return pixel_outside;
    }
    // Some surfaces have valid pixels only while locked, so the address is taken after this, and
    // every path from here reaches the unlock.
    SDL_LockSurface(surface);
    const Uint8* p = pixel_address(surface, x, y);
    Uint32 value = 0;
    switch (surface->format->BytesPerPixel) {
    case 1:
        value = *p;
        break;
    case 2:
        value = *reinterpret_cast<const Uint16*>(p);
        break;
    case 3:
        // Lowest byte first whatever the machine's byte order.
        value = p[0] | (p[1] << 8) | (p[2] << 16);
        break;
    case 4:
        value = *reinterpret_cast<const Uint32*>(p);
        break;
    default:
        break;
    }
    SDL_UnlockSurface(surface);
    return value;
}

void write_pixel(SDL_Surface* surface, int x, int y, Uint32 value) {
    if (outside(surface, x, y)) {
        return;
    }
    SDL_LockSurface(surface);
    Uint8* p = pixel_address(surface, x, y);
    switch (surface->format->BytesPerPixel) {
    case 1:
        *p = static_cast<Uint8>(value);
        break;
    case 2:
        *reinterpret_cast<Uint16*>(p) = static_cast<Uint16>(value);
        break;
    case 3:
        // The same byte order as read_pixel: 0x332211 is stored as 0x11, 0x22, 0x33, and the top
        // byte is dropped.
        p[0] = static_cast<Uint8>(value);
        p[1] = static_cast<Uint8>(value >> 8);
        p[2] = static_cast<Uint8>(value >> 16);
        break;
    case 4:
        *reinterpret_cast<Uint32*>(p) = value;
        break;
    default:
        break;
    }
    SDL_UnlockSurface(surface);
}

// Four fills whose ends overlap nowhere but at the right edge, which runs the full height so
// that both right-hand corners are covered.
void outline_rect(SDL_Surface* surface, int x1, int y1, int x2, int y2, Uint32 colour) {
    fill_area(surface, x1, y1, 1, y2 - y1, colour);
    fill_area(surface, x1, y1, x2 - x1, 1, colour);
    fill_area(surface, x1, y2, x2 - x1, 1, colour);
    // The left edge stops at y2 - 1 and the bottom edge at x2 - 1, so the extra 1 here is what
    // covers the corner (x2, y2).
    fill_area(surface, x2, y1, 1, y2 - y1 + 1, colour);
}

void fill_rect(SDL_Surface* surface, int x1, int y1, int x2, int y2, Uint32 colour) {
    // Both corners are inside the area: from (2, 3) to (5, 3) is 4 pixels wide and 1 high.
    fill_area(surface, x1, y1, x2 - x1 + 1, y2 - y1 + 1, colour);
}

void copy_region(SDL_Surface* source, SDL_Surface* destination, int sx, int sy, int dx, int dy,
                 int w, int h) {
    SDL_Rect from = make_rect(sx, sy, w, h);
    // A blit takes its size from the source rectangle and ignores the destination's, hence the
    // zeros.
    SDL_Rect to = make_rect(dx, dy, 0, 0);
    SDL_UpperBlit(source, &from, destination, &to);
}

// The same copy with another argument order: destination surface first, and the size before the
// target position.
void copy_region_to(SDL_Surface* destination, SDL_Surface* source, int sx, int sy, int w, int h,
                    int dx, int dy) {
    copy_region(source, destination, sx, sy, dx, dy, w, h);
}
