#include "app/startup.h"

#include "battle/model.h"
#include "flow/hooks.h"
#include "flow/record.h"
#include "flow/saving.h"
#include "platform/audio.h"
#include "platform/controls.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/notice.h"
#include "platform/random.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/window.h"
#include "resources/catalogue.h"
#include "resources/sound.h"

namespace {

constexpr Uint32 video_mode_flags = surface_flags | SDL_DOUBLEBUF | SDL_HWPALETTE;
constexpr const char* window_caption = "Corvanth";

void set_video_mode() {
    if (!open_video_mode(video_mode_flags)) {
        exit_with_error("Unable to set video mode: %s", sdl_error());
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
    if (!open_game_font(font_path, font_point_size)) {
        exit_with_error("%s", font_message);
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
    if (!open_mixer()) {
        exit_with_error("Unable to initialize audio: %s\n", sdl_error());
    }
}

void create_buffers() {
    log_line("Creating buffers");
    if (handheld_build) {
        back_buffer =
            SDL_CreateRGBSurface(surface_flags, screen_width, screen_height, 16, 0, 0, 0, 0);
        if (back_buffer == nullptr) {
            exit_with_error("Unable to create the back buffer: %s", sdl_error());
        }
    }
    terrain_map = SDL_CreateRGBSurface(0, board_cols, board_rows, 16, 0, 0, 0, 0);
    if (terrain_map == nullptr) {
        exit_with_error("Unable to create the terrain map: %s", sdl_error());
    }
}

void release_buffers() {
    // At scale 1 the desktop flavour's back buffer is the video surface, which stopping SDL
    // releases.
    if (back_buffer != nullptr && back_buffer != screen_surface) {
        free_surface(back_buffer);
    }
    back_buffer = nullptr;
    if (terrain_map != nullptr) {
        free_surface(terrain_map);
        terrain_map = nullptr;
    }
}

} // namespace

void startup_game() {
    register_shutdown(shutdown_game);
    volume_handler = change_volume;
    fatal_notice = show_fatal_notice;
    // The turn loop tells saving, then the recorder, of every moment of a game.
    install_game_hooks(&saving_hooks);
    install_game_hooks(&recorder_hooks);
    open_logfile("logfile.txt");
    // A second copy of the program in this folder plays and watches, and writes nothing: the log,
    // the saved game and the recordings are the first's.
    if (another_copy_running) {
        saving_enabled = false;
        remove_game_hooks(&recorder_hooks);
    }
    log_header();
    log_line("Randomize");
    seed_random();
    start_sdl();
    set_video_mode();
    load_font();
    show_loading_screen();
    start_mixer();
    create_buffers();
    load_pictures();
    log_line("Loading sound effects and music");
    load_sounds();
    load_tunes();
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
    stop_text();
    log_line("Releasing surfaces");
    release_pictures();
    release_buffers();
    log_line("Releasing sound effects and music");
    release_sounds_and_music();
    close_mixer();
    log_line("Shutting down SDL");
    stop_sdl();
    log_line("Shutting down logfile and exiting game.");
    close_logfile();
}

void init_al2sdl() {
    log_line("Initiating al2sdl");
    log_line("Initiating joystick");
    open_joystick();
    // After the joystick, whose numbers a button's line is for.
    load_controls(controls_file);
    log_line("Done with init_al2sdl");
}
