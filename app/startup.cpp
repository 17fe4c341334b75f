#include "app/startup.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include "app/sound.h"
#include "battle/model.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/text.h"
#include "platform/window.h"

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

// Released in this order at shut-down.
SDL_Surface** const released_surfaces[] = {
    &tile_sheet,  &back_buffer,    &title_picture,       &title_text_picture, &options_strip,
    &terrain_map, &cursor_picture, &move_cursor_picture, &balance_picture,    &balance_background,
};

// The SDL the builds were made against, as each build reports it.
constexpr SDL_version compiled_sdl = handheld_build ? SDL_version{1, 2, 9} : SDL_version{1, 2, 12};

// Everything but the timer subsystem: the game sets no SDL timer, and SDL 1.2's timer thread
// would wake up every millisecond for as long as the program runs.
constexpr Uint32 sdl_subsystems = SDL_INIT_EVERYTHING & ~SDL_INIT_TIMER;

constexpr Uint32 video_mode_flags = surface_flags | SDL_DOUBLEBUF | SDL_HWPALETTE;
constexpr const char* window_caption = "Corvanth";

constexpr int terrain_map_cols = 20;
constexpr int terrain_map_rows = 12;

void start_sdl() {
    log_line("Initiating SDL");
    if (SDL_Init(sdl_subsystems) == -1) {
        exit_with_error("Unable to init SDL.");
    }
    log_line("SDL compile-time version: %u.%u.%u", compiled_sdl.major, compiled_sdl.minor,
             compiled_sdl.patch);
    const SDL_version* linked = SDL_Linked_Version();
    log_line("SDL runtime version: %u.%u.%u", linked->major, linked->minor, linked->patch);
}

void set_video_mode() {
    if (!open_video_mode(video_mode_flags)) {
        exit_with_error("Unable to set video mode: %s", SDL_GetError());
    }
    SDL_ShowCursor(0);
    log_line("Videomode set");
    log_line("Video info:");
    log_line(" - Video memory: %d", static_cast<int>(SDL_GetVideoInfo()->video_mem));
    if (!handheld_build) {
        SDL_WM_SetCaption(window_caption, nullptr);
    }
    if (SDL_Flip(screen_surface) == -1) {
        exit_with_error("Unable to flip the screen.");
    }
}

void load_font() {
    log_line("Loading font");
    TTF_Init();
    game_font = TTF_OpenFont(font_path, font_point_size);
    if (game_font == nullptr) {
        exit_with_error("Unable to load font!");
    }
}

// Stays on screen until the title page draws over it. The desktop's game buffer exists from the
// video mode on (at scale 1 it is the screen itself), so the loading screen is scaled like every
// frame; the handheld's buffer comes later, so it draws on the screen.
void show_loading_screen() {
    SDL_Surface* target = handheld_build ? screen_surface : back_buffer;
    draw_text_centred(target, nullptr, "Loading", 160, 110, colour_from_code(colour_white), -1);
    draw_text_centred(target, nullptr, "This might take a while...", 160, 140,
                      colour_from_code(colour_white), -1);
    if (handheld_build) {
        SDL_Flip(screen_surface);
    } else {
        present_frame();
    }
}

void start_mixer() {
    log_line("Starting up mixer");
    if (Mix_OpenAudio(audio_rate, audio_format, audio_channels, audio_chunk_size) != 0) {
        exit_with_error("Unable to initialize audio: %s\n", SDL_GetError());
    }
}

void create_buffers() {
    log_line("Creating buffers");
    if (handheld_build) {
        back_buffer =
            SDL_CreateRGBSurface(surface_flags, screen_width, screen_height, 16, 0, 0, 0, 0);
        if (back_buffer == nullptr) {
            exit_with_error("Unable to create the back buffer: %s", SDL_GetError());
        }
    }
    terrain_map = SDL_CreateRGBSurface(0, terrain_map_cols, terrain_map_rows, 16, 0, 0, 0, 0);
    if (terrain_map == nullptr) {
        exit_with_error("Unable to create the terrain map: %s", SDL_GetError());
    }
}

void load_picture(const picture_entry& entry) {
    SDL_Surface* loaded = IMG_Load(entry.path);
    if (loaded == nullptr) {
        exit_with_error("%s", entry.message);
    }
    SDL_Surface* converted = SDL_ConvertSurface(loaded, screen_surface->format, surface_flags);
    SDL_FreeSurface(loaded);
    if (converted == nullptr) {
        exit_with_error("Unable to convert %s: %s", entry.path, SDL_GetError());
    }
    *entry.kept_in = converted;
    if (entry.keyed) {
        SDL_SetColorKey(
            converted, SDL_SRCCOLORKEY,
            SDL_MapRGB(screen_surface->format, key_colour.r, key_colour.g, key_colour.b));
    }
}

void load_sound(const sound_entry& entry) {
    *entry.kept_in = Mix_LoadWAV_RW(SDL_RWFromFile(entry.path, "rb"), 1);
    if (*entry.kept_in == nullptr) {
        exit_with_error("%s", entry.message);
    }
}

void load_tune(const tune_entry& entry) {
    *entry.kept_in = Mix_LoadMUS(entry.path);
    if (*entry.kept_in == nullptr) {
        exit_with_error("%s", entry.message);
    }
}

void release_surfaces() {
    for (SDL_Surface** surface : released_surfaces) {
        // At scale 1 the desktop flavour's back buffer is the video surface, which SDL_Quit
        // releases.
        bool owned = !(surface == &back_buffer && back_buffer == screen_surface);
        if (*surface != nullptr && owned) {
            SDL_FreeSurface(*surface);
        }
        *surface = nullptr;
    }
}

void release_sounds_and_music() {
    Mix_HaltMusic();
    for (const sound_entry& entry : catalogue_sounds) {
        if (*entry.kept_in != nullptr) {
            Mix_FreeChunk(*entry.kept_in);
            *entry.kept_in = nullptr;
        }
    }
    for (const tune_entry& entry : catalogue_tunes) {
        if (*entry.kept_in != nullptr) {
            Mix_FreeMusic(*entry.kept_in);
            *entry.kept_in = nullptr;
        }
    }
    Mix_CloseAudio();
}

} // namespace

void startup_game() {
    register_shutdown(shutdown_game);
    volume_handler = change_volume;
    open_logfile("logfile.txt");
    log_header();
    log_line("Randomize");
    seed_random();
    start_sdl();
    set_video_mode();
    load_font();
    show_loading_screen();
    start_mixer();
    create_buffers();
    for (const picture_entry& entry : catalogue_pictures) {
        load_picture(entry);
    }
    log_line("Loading sound effects and music");
    for (const sound_entry& entry : catalogue_sounds) {
        load_sound(entry);
    }
    for (const tune_entry& entry : catalogue_tunes) {
        load_tune(entry);
    }
    init_al2sdl();
    log_line("Setting up units...");
    setup_unit_table();
    log_line("startup_game done");
}

// Works from any partial state: whatever is still null is skipped, and every released handle
// goes back to null.
void shutdown_game() {
    log_line("shutdown_game called");
    log_line("Shutting down SDL_Ttf");
    close_game_font();
    TTF_Quit();
    log_line("Releasing surfaces");
    release_surfaces();
    log_line("Releasing sound effects and music");
    release_sounds_and_music();
    log_line("Shutting down SDL");
    SDL_Quit();
    // SDL_Quit closed the joystick and released the video surface.
    joystick = nullptr;
    screen_surface = nullptr;
    log_line("Shutting down logfile and exiting game.");
    close_logfile();
}

void init_al2sdl() {
    log_line("Initiating al2sdl");
    log_line("Initiating joystick");
    joystick = SDL_JoystickOpen(0);
    log_line("Done with init_al2sdl");
}
