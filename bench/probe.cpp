// The start-up probe. corvanth-bench starts it in a fresh directory holding Data/, with the dummy
// video and audio drivers, and reads "name value" lines from its standard output; times are
// CLOCK_MONOTONIC nanoseconds, which the parent subtracts from its own reading taken before fork.
//
//   title      the game's own life (run_program) up to the first poll of the title menu, which
//              comes right after its first frame was presented; then Escape, so the program
//              leaves the menu and shuts down as it does for a player
//   startup    startup_game alone, then shutdown_game
//   load       SDL, the video mode, the font library and the mixer set up as start-up does, then
//              the catalogue's loads through the very calls start-up makes, timed
//   game SEED  start-up, the title menu (the computer for both sides), one whole game in virtual
//              time, the title menu again (Escape), shut-down; the parent reads the peak memory
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/program.h"
#include "battle/music.h"
#include "resources/sound.h"
#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "battle/model.h"
#include "flow/turn.h"
#include "bench/support.h"
#include "headless/clock.h"
#include "headless/run.h"
#include "headless/script.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "flow/menu.h"
#include "screens/title.h"

namespace {

void report(const char* name, int64_t value) {
    std::printf("%s %" PRId64 "\n", name, value);
    std::fflush(stdout);
}

// --- title -------------------------------------------------------------------------------------

// The left strip of the title page shows the title picture alone (the title text, the option
// band and the hint line all lie further right or lower), so the screen must match it there
// once the first title frame is presented.
bool title_page_on_screen() {
    if (screen_surface == nullptr || title_picture == nullptr) {
        return false;
    }
    SDL_LockSurface(screen_surface);
    SDL_LockSurface(title_picture);
    bool same =
        screen_surface->format->BytesPerPixel == 2 && title_picture->format->BytesPerPixel == 2;
    for (int y = 80; same && y < 200; ++y) {
        const Uint8* shown =
            static_cast<const Uint8*>(screen_surface->pixels) + y * screen_surface->pitch;
        const Uint8* picture =
            static_cast<const Uint8*>(title_picture->pixels) + y * title_picture->pitch;
        same = std::memcmp(shown, picture, 80 * 2) == 0;
    }
    SDL_UnlockSurface(title_picture);
    SDL_UnlockSurface(screen_surface);
    return same;
}

bool first_poll_seen = false;

// The title menu polls right after it presented its first frame; nothing polls before it.
bool first_poll_event(SDL_Event* event) {
    if (first_poll_seen) {
        return false;
    }
    first_poll_seen = true;
    report("title_ns", monotonic_ns());
    report("title_visible", title_page_on_screen() ? 1 : 0);
    *event = key_event(SDLK_ESCAPE, true);
    return true;
}

// The program's own sources, but for its input: the title menu's first poll.
int probe_title() {
    source_table first_poll = program_sources;
    first_poll.events = one_event_per_poll;
    install_sources(first_poll);
    next_event = first_poll_event;
    run_program();
    report("end_ns", monotonic_ns());
    return 0;
}

// --- startup -----------------------------------------------------------------------------------

int probe_startup() {
    startup_game();
    report("startup_done_ns", monotonic_ns());
    shutdown_game();
    report("end_ns", monotonic_ns());
    return 0;
}

// --- load: the catalogue, through the very calls start-up makes
// --------------------------------------------------------------------------------------

int probe_load() {
    // The same set-up, in the same order, as start-up makes before its loads.
    SDL_Init(SDL_INIT_EVERYTHING);
    SDL_Surface* screen = SDL_SetVideoMode(screen_width, screen_height, 16,
                                           surface_flags | SDL_DOUBLEBUF | SDL_HWPALETTE);
    TTF_Init();
    int64_t font_start = monotonic_ns();
    TTF_Font* font = TTF_OpenFont(font_path, font_point_size);
    int64_t font_end = monotonic_ns();
    int opened = Mix_OpenAudio(audio_rate, audio_format, audio_channels, audio_chunk_size);

    int loaded = (screen != nullptr && font != nullptr && opened == 0) ? 1 : 0;
    SDL_Surface* pictures[catalogue_picture_count] = {};
    Mix_Chunk* sounds[catalogue_sound_count] = {};
    Mix_Music* tunes[catalogue_tune_count] = {};

    int64_t pictures_start = monotonic_ns();
    for (int i = 0; i < catalogue_picture_count; ++i) {
        SDL_Surface* picture = IMG_Load(catalogue_pictures[i].path);
        if (picture == nullptr || screen == nullptr) {
            loaded = 0;
            continue;
        }
        pictures[i] = SDL_ConvertSurface(picture, screen->format, surface_flags);
        SDL_FreeSurface(picture);
        if (pictures[i] != nullptr && catalogue_pictures[i].keyed) {
            SDL_SetColorKey(pictures[i], SDL_SRCCOLORKEY,
                            SDL_MapRGB(screen->format, key_colour.r, key_colour.g, key_colour.b));
        }
    }
    int64_t sounds_start = monotonic_ns();
    for (int i = 0; i < catalogue_sound_count; ++i) {
        sounds[i] = Mix_LoadWAV_RW(SDL_RWFromFile(catalogue_sounds[i].path, "rb"), 1);
        loaded = sounds[i] != nullptr ? loaded : 0;
    }
    int64_t tunes_start = monotonic_ns();
    for (int i = 0; i < catalogue_tune_count; ++i) {
        tunes[i] = Mix_LoadMUS(catalogue_tunes[i].path);
        loaded = tunes[i] != nullptr ? loaded : 0;
    }
    int64_t tunes_end = monotonic_ns();

    report("font_ns", font_end - font_start);
    report("pictures_ns", sounds_start - pictures_start);
    report("sounds_ns", tunes_start - sounds_start);
    report("tunes_ns", tunes_end - tunes_start);
    report("loaded", loaded);

    for (SDL_Surface* picture : pictures) {
        SDL_FreeSurface(picture);
    }
    for (Mix_Chunk* sound : sounds) {
        if (sound != nullptr) {
            Mix_FreeChunk(sound);
        }
    }
    for (Mix_Music* tune : tunes) {
        if (tune != nullptr) {
            Mix_FreeMusic(tune);
        }
    }
    Mix_CloseAudio();
    if (font != nullptr) {
        TTF_CloseFont(font);
    }
    TTF_Quit();
    SDL_Quit();
    return 0;
}

// --- game --------------------------------------------------------------------------------------

unsigned game_seed = 1;

// A game that has not ended after this many turns is left with the quit request.
constexpr int turn_limit = 500;

enum probe_phase { phase_choose, phase_game, phase_leave };
probe_phase phase = phase_choose;
int choose_step = 0;
bool confirm_released = false;
bool press_next = true;

// Option 3 (the computer plays both sides) is three presses of (B) away from option 0.
const SDL_Event choose_script[] = {
    key_event(SDLK_x, true),  key_event(SDLK_x, false), key_event(SDLK_x, true),
    key_event(SDLK_x, false), key_event(SDLK_x, true),  key_event(SDLK_x, false),
    key_event(SDLK_z, true),
};

bool game_event(SDL_Event* event) {
    switch (phase) {
    case phase_choose:
        if (choose_step < static_cast<int>(sizeof choose_script / sizeof choose_script[0])) {
            *event = choose_script[choose_step++];
            return true;
        }
        return false;
    case phase_game:
        if (!confirm_released) {
            confirm_released = true;
            *event = key_event(SDLK_z, false);
            return true;
        }
        if (winner != -1) {
            // The victory panel waits for a fresh press: release, press, release.
            *event = key_event(SDLK_z, press_next);
            press_next = !press_next;
            return true;
        }
        if (turn_number > turn_limit) {
            *event = key_event(SDLK_ESCAPE, true);
            return true;
        }
        return false;
    case phase_leave:
        *event = key_event(SDLK_ESCAPE, true);
        return true;
    }
    return false;
}

void start_title_music() {
    Mix_PlayMusic(title_music, -1);
}

// run_program's steps, with the input of each screen scripted.
int probe_game() {
    // The headless sources: virtual time in which every read of the clock jumps a second, so
    // every pause ends at its first check; one event per poll at most, so a press and its
    // release are seen by different passes.
    use_headless_sources(game_seed);
    virtual_step = 1000;
    source_table scripted = installed_sources;
    scripted.events = one_event_per_poll;
    install_sources(scripted);
    next_event = game_event;
    startup_game();
    start_title_music();
    change_volume(0);

    phase = phase_choose;
    run_title_menu();
    report("both_computer", player_is_cpu[0] == 1 && player_is_cpu[1] == 1 ? 1 : 0);
    Mix_HaltMusic();
    phase = phase_game;
    run_game();
    report("winner", winner);
    report("turns", turn_number);
    poll_input();
    clear_input();
    start_title_music();

    phase = phase_leave;
    run_title_menu();
    poll_input();
    clear_input();
    start_title_music();
    shutdown_game();
    report("end_ns", monotonic_ns());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    report("main_ns", monotonic_ns());
    const char* mode = argc > 1 ? argv[1] : "title";
    if (std::strcmp(mode, "title") == 0) {
        return probe_title();
    }
    if (std::strcmp(mode, "startup") == 0) {
        return probe_startup();
    }
    if (std::strcmp(mode, "load") == 0) {
        return probe_load();
    }
    if (std::strcmp(mode, "game") == 0) {
        game_seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
        return probe_game();
    }
    std::fprintf(stderr, "usage: %s title|startup|load|game SEED\n", argv[0]);
    return 2;
}
