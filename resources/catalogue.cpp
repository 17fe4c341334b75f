/*
 * Loads the game's pictures, sound effects and tunes from tables that pair a file path with the
 * address of the global pointer to fill and a message for failure. The load functions walk their
 * table and write through that address, so code elsewhere uses the plain globals. A file that
 * cannot be loaded ends the program through exit_with_error. Pictures are converted to the
 * screen's format, so the video mode must be set before load_pictures runs. The release functions
 * walk the same tables, free what was loaded and set the pointers back to null.
 */
#include "resources/catalogue.h"

#include "platform/audio.h"
#include "platform/draw.h"
#include "platform/log.h"
#include "platform/system.h"

SDL_Surface* title_picture = nullptr;
SDL_Surface* title_text_picture = nullptr;
SDL_Surface* options_strip = nullptr;
SDL_Surface* balance_picture = nullptr;
SDL_Surface* balance_background = nullptr;
SDL_Surface* cursor_picture = nullptr;
SDL_Surface* move_cursor_picture = nullptr;
Mix_Chunk* sound_hit = nullptr;
Mix_Chunk* sound_arrow = nullptr;
Mix_Chunk* sound_fireball = nullptr;
Mix_Chunk* sound_spawn = nullptr;
Mix_Chunk* sound_castle = nullptr;
Mix_Chunk* sound_step = nullptr;
Mix_Chunk* sound_chains = nullptr;
Mix_Chunk* sound_gameover = nullptr;
Mix_Music* title_music = nullptr;
Mix_Music* balanced_music = nullptr;
Mix_Music* light_music = nullptr;
Mix_Music* dark_music = nullptr;

// The number of rows must match the declared count: an extra row does not compile, and a missing
// one leaves an entry without a path or a pointer to fill. tile_sheet is the one picture here
// whose pointer is defined elsewhere.
const picture_entry catalogue_pictures[catalogue_picture_count] = {
    {"Data/tiles.bmp", &tile_sheet, true, "Unable to load tiles!"},
    {"Data/title.png", &title_picture, false, "Unable to load title!"},
    {"Data/title_text.png", &title_text_picture, true, "Unable to load title text!"},
    {"Data/options.png", &options_strip, true, "Unable to load title options!"},
    {"Data/balance.png", &balance_picture, false, "Unable to balance image!"},
    {"Data/balancebg.png", &balance_background, false, "Unable to balance background!"},
    {"Data/cursor.png", &cursor_picture, true, "Unable to load cursor!"},
    {"Data/cmove.png", &move_cursor_picture, true, "Unable to load move cursor!"},
};

const sound_entry catalogue_sounds[catalogue_sound_count] = {
    {"Data/hit.wav", &sound_hit, "Unable to load hit.wav"},
    {"Data/arrow.wav", &sound_arrow, "Unable to load arrow.wav"},
    {"Data/fireball.wav", &sound_fireball, "Unable to load fireball.wav"},
    {"Data/spawn.wav", &sound_spawn, "Unable to load spawn.wav"},
    {"Data/castle.wav", &sound_castle, "Unable to load castle.wav"},
    {"Data/step.wav", &sound_step, "Unable to load step.wav"},
    {"Data/chains.wav", &sound_chains, "Unable to load chains.wav"},
    {"Data/gameover.wav", &sound_gameover, "Unable to load gameover.wav"},
};

const tune_entry catalogue_tunes[catalogue_tune_count] = {
    {"Data/creek.ogg", &title_music, "Unable to open the title music!"},
    {"Data/pyramid.mod", &balanced_music, "Unable to open the balanced music!"},
    {"Data/spacemaz.mod", &light_music, "Unable to open the light music!"},
    {"Data/fastelmo.ogg", &dark_music, "Unable to open the dark music!"},
};

namespace {

// Overwrites the pointer without freeing what it held, so loading again needs a release first.
void load_picture(const picture_entry& entry) {
    SDL_Surface* loaded = read_picture(entry.path);
    if (loaded == nullptr) {
        // The message goes in as an argument, so a percent sign in it would not be read as a
        // format.
        exit_with_error("%s", entry.message);
    }
    // The conversion makes a new surface, so the one read from the file is freed whether or not it
    // succeeds.
    SDL_Surface* converted = SDL_ConvertSurface(loaded, screen_surface->format, surface_flags);
    free_surface(loaded);
    if (converted == nullptr) {
        exit_with_error("Unable to convert %s: %s", entry.path, sdl_error());
    }
    *entry.kept_in = converted;
    if (entry.keyed) {
        // The key is mapped with the screen's format because the converted pixels are in it.
        // Colours that round to the same 16-bit value turn transparent too: with 5 bits of red,
        // 248 to 255 all become 31.
        SDL_SetColorKey(
            converted, SDL_SRCCOLORKEY,
            SDL_MapRGB(screen_surface->format, key_colour.r, key_colour.g, key_colour.b));
    }
}

void load_sound(const sound_entry& entry) {
    *entry.kept_in = read_chunk(entry.path);
    if (*entry.kept_in == nullptr) {
        exit_with_error("%s", entry.message);
    }
}

void load_tune(const tune_entry& entry) {
    *entry.kept_in = read_tune(entry.path);
    if (*entry.kept_in == nullptr) {
        exit_with_error("%s", entry.message);
    }
}

} // namespace

void load_pictures() {
    for (const picture_entry& entry : catalogue_pictures) {
        load_picture(entry);
    }
}

void load_sounds() {
    for (const sound_entry& entry : catalogue_sounds) {
        load_sound(entry);
    }
}

void load_tunes() {
    for (const tune_entry& entry : catalogue_tunes) {
        load_tune(entry);
    }
}

void release_pictures() {
    for (const picture_entry& entry : catalogue_pictures) {
        // Null marks a picture never loaded or already released, so a repeated call frees nothing
        // twice.
        if (*entry.kept_in != nullptr) {
            free_surface(*entry.kept_in);
            *entry.kept_in = nullptr;
        }
    }
}

void release_sounds_and_music() {
    // Playback is halted before the loop below frees the tune it may be using.
    halt_tune();
    for (const sound_entry& entry : catalogue_sounds) {
        if (*entry.kept_in != nullptr) {
            free_chunk(*entry.kept_in);
            *entry.kept_in = nullptr;
        }
    }
    for (const tune_entry& entry : catalogue_tunes) {
        if (*entry.kept_in != nullptr) {
            free_tune(*entry.kept_in);
            *entry.kept_in = nullptr;
        }
    }
}
