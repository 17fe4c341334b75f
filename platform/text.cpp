#include "platform/text.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/draw.h"

TTF_Font* game_font = nullptr;

namespace {

// A board pass draws the same few texts again and again (the status line every poll), and
// rendering through the font costs far more than copying the result. So the last few renderings
// are kept, each with its box, and drawn again while their text, colour and box are the same.
struct RenderedText {
    TTF_Font* font = nullptr;
    std::string text;
    Uint8 r = 0, g = 0, b = 0;
    int background_code = -1;
    SDL_Surface* rendered = nullptr;
    SDL_Surface* box = nullptr;
    std::uint64_t last_used = 0;
};

constexpr int rendered_text_slots = 16;
RenderedText rendered_texts[rendered_text_slots];
std::uint64_t rendered_text_clock = 0;

void forget_rendering(RenderedText* slot) {
    SDL_FreeSurface(slot->rendered);
    SDL_FreeSurface(slot->box);
    *slot = RenderedText{};
}

bool same_rendering(const RenderedText& slot, const char* text, const SDL_Color& colour,
                    int background_code) {
    return slot.rendered != nullptr && slot.font == game_font && slot.r == colour.r &&
           slot.g == colour.g && slot.b == colour.b && slot.background_code == background_code &&
           slot.text == text;
}

// The box behind a text: a surface of the text's size filled with the background colour.
SDL_Surface* make_box(const SDL_Surface* rendered, int background_code) {
    if (background_code < 0) {
        return nullptr;
    }
    SDL_Surface* box =
        SDL_CreateRGBSurface(surface_flags, rendered->w, rendered->h, 16, 0, 0, 0, 0);
    if (box != nullptr) {
        clear_surface(box, colour_from_code(background_code));
    }
    return box;
}

// The kept rendering of the text, made (in the least recently used slot) when there is none.
const RenderedText* rendering_of(const char* text, const SDL_Color& colour, int background_code) {
    ++rendered_text_clock;
    RenderedText* oldest = &rendered_texts[0];
    for (RenderedText& slot : rendered_texts) {
        if (same_rendering(slot, text, colour, background_code)) {
            slot.last_used = rendered_text_clock;
            return &slot;
        }
        if (slot.last_used < oldest->last_used) {
            oldest = &slot;
        }
    }
    SDL_Surface* rendered = TTF_RenderText_Solid(game_font, text, colour);
    if (rendered == nullptr) {
        return nullptr;
    }
    forget_rendering(oldest);
    oldest->font = game_font;
    oldest->text = text;
    oldest->r = colour.r;
    oldest->g = colour.g;
    oldest->b = colour.b;
    oldest->background_code = background_code;
    oldest->rendered = rendered;
    oldest->box = make_box(rendered, background_code);
    oldest->last_used = rendered_text_clock;
    return oldest;
}

// Puts the box behind the text when a background code is given, and copies both to the
// destination with the top-left corner at (x, y) (x shifted left by half the width when centred).
void render_text(SDL_Surface* destination, const char* text, int x, int y, Uint32 foreground,
                 int background_code, bool centred) {
    if (text == nullptr || text[0] == '\0' || game_font == nullptr) {
        return;
    }
    SDL_Color colour{0, 0, 0, 0};
    rgb_from_colour(foreground, &colour.r, &colour.g, &colour.b);
    const RenderedText* shown = rendering_of(text, colour, background_code);
    if (shown == nullptr) {
        return;
    }
    int left = centred ? x - shown->rendered->w / 2 : x;
    SDL_Rect position{static_cast<Sint16>(left), static_cast<Sint16>(y), 0, 0};
    if (shown->box != nullptr) {
        SDL_Rect box_position = position;
        SDL_UpperBlit(shown->box, nullptr, destination, &box_position);
    }
    SDL_UpperBlit(shown->rendered, nullptr, destination, &position);
}

// Formats into a buffer of the fixed capacity, cutting a text that would not fit.
std::vector<char> format_text(const char* format, va_list arguments) {
    std::vector<char> buffer(text_format_capacity, '\0');
    std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    return buffer;
}

} // namespace

bool open_game_font(const char* path, int point_size) {
    TTF_Init();
    game_font = TTF_OpenFont(path, point_size);
    return game_font != nullptr;
}

void close_game_font() {
    for (RenderedText& slot : rendered_texts) {
        forget_rendering(&slot);
    }
    rendered_text_clock = 0;
    if (game_font != nullptr) {
        TTF_CloseFont(game_font);
        game_font = nullptr;
    }
}

void stop_text() {
    TTF_Quit();
}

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
