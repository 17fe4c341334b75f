#include "platform/text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/draw.h"

TTF_Font* game_font = nullptr;

namespace {

// Renders the text, puts the box behind it when a background code is given, and copies both
// to the destination with the top-left corner at (x, y) (x shifted left by half the width when
// centred).
void render_text(SDL_Surface* destination, const char* text, int x, int y, Uint32 foreground,
                 int background_code, bool centred) {
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    SDL_Color colour{0, 0, 0, 0};
    rgb_from_colour(foreground, &colour.r, &colour.g, &colour.b);
    SDL_Surface* rendered = TTF_RenderText_Solid(game_font, text, colour);
    if (rendered == nullptr) {
        return;
    }
    SDL_Surface* box = nullptr;
    if (background_code >= 0) {
        box = SDL_CreateRGBSurface(surface_flags, rendered->w, rendered->h, 16, 0, 0, 0, 0);
        if (box != nullptr) {
            clear_surface(box, colour_from_code(background_code));
        }
    }
    int left = centred ? x - rendered->w / 2 : x;
    SDL_Rect position{static_cast<Sint16>(left), static_cast<Sint16>(y), 0, 0};
    if (box != nullptr) {
        SDL_Rect box_position = position;
        SDL_UpperBlit(box, nullptr, destination, &box_position);
    }
    SDL_UpperBlit(rendered, nullptr, destination, &position);
    SDL_FreeSurface(rendered);
    if (box != nullptr) {
        SDL_FreeSurface(box);
    }
}

// Formats into a buffer of the fixed capacity, cutting a text that would not fit.
std::vector<char> format_text(const char* format, va_list arguments) {
    std::vector<char> buffer(text_format_capacity, '\0');
    std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    return buffer;
}

} // namespace

void draw_text(SDL_Surface* destination, TTF_Font*, const char* text, int x, int y,
               Uint32 foreground, int background_code) {
    render_text(destination, text, x, y, foreground, background_code, false);
}

void draw_text_centred(SDL_Surface* destination, TTF_Font*, const char* text, int x, int y,
                       Uint32 foreground, int background_code) {
    render_text(destination, text, x, y, foreground, background_code, true);
}

void draw_text_formatted(SDL_Surface* destination, TTF_Font* font, int x, int y, Uint32 foreground,
                         int background_code, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vector<char> text = format_text(format, arguments);
    va_end(arguments);
    draw_text(destination, font, text.data(), x, y, foreground, background_code);
}

void draw_text_centred_formatted(SDL_Surface* destination, TTF_Font* font, int x, int y,
                                 Uint32 foreground, int background_code, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vector<char> text = format_text(format, arguments);
    va_end(arguments);
    draw_text_centred(destination, font, text.data(), x, y, foreground, background_code);
}
