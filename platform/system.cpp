#include "platform/system.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/build.h"
#include "platform/buttons.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/window.h"

#ifdef CORVANTH_SDL2_CONTROLLERS
#include <dlfcn.h>
#endif

namespace {

// The SDL the builds were made against, as each build reports it.
constexpr SDL_version compiled_sdl = handheld_build ? SDL_version{1, 2, 9} : SDL_version{1, 2, 12};

// Everything but the timer subsystem: the game sets no SDL timer, and SDL 1.2's timer thread
// would wake up every millisecond for as long as the program runs.
constexpr Uint32 sdl_subsystems = SDL_INIT_EVERYTHING & ~SDL_INIT_TIMER;

// Every pad SDL 2 knows then gives sdl12-compat's fixed numbers, whatever its make; classic SDL
// 1.2 never reads the variable. A value the player set stays.
void ask_for_controller_numbers() {
    if (std::getenv(controller_mode_variable) != nullptr) {
        return;
    }
#ifdef _WIN32
    _putenv_s(controller_mode_variable, "1");
#else
    setenv(controller_mode_variable, "1", 0);
#endif
}

#ifdef CORVANTH_SDL2_CONTROLLERS
constexpr Uint32 sdl2_init_gamecontroller = 0x2000;
using sdl2_flags_fn = Uint32 (*)(Uint32);
// Whether this program started them, and so stops them.
bool sdl2_controllers_started = false;

// A function of the SDL 2 already loaded, never of a new one: without it (classic SDL 1.2) there
// is none.
void* sdl2_function(const char* name) {
    void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (sdl2 == nullptr) {
        return nullptr;
    }
    void* function = dlsym(sdl2, name);
    // sdl12-compat keeps the library loaded.
    dlclose(sdl2);
    return function;
}

// sdl12-compat (1.2.60 over SDL 2.26) starts SDL 2's joysticks but never its game controllers,
// whose layer alone turns joystick events into the controller events the mode hands on: without
// it a pad gives nothing at all. The controllers sdl12-compat opened as SDL started are in the
// layer's list, so their events flow from then on.
void start_sdl2_game_controllers() {
    auto init = reinterpret_cast<sdl2_flags_fn>(sdl2_function("SDL_InitSubSystem"));
    auto was_init = reinterpret_cast<sdl2_flags_fn>(sdl2_function("SDL_WasInit"));
    if (init == nullptr || was_init == nullptr) {
        log_line("Game controllers: no SDL 2 loaded");
    } else if (was_init(sdl2_init_gamecontroller) != 0) {
        log_line("Game controllers: SDL 2's already started");
    } else if (init(sdl2_init_gamecontroller) != 0) {
        log_line("Game controllers: SDL 2's failed to start");
    } else {
        log_line("Game controllers: SDL 2's started");
        sdl2_controllers_started = true;
    }
}

// After SDL_Quit, which closes sdl12-compat's controllers first: stopping the layer closes every
// controller still open, under sdl12-compat's feet. SDL 2 itself ends when nothing else runs.
void stop_sdl2_game_controllers() {
    if (!sdl2_controllers_started) {
        return;
    }
    sdl2_controllers_started = false;
    auto quit = reinterpret_cast<void (*)(Uint32)>(sdl2_function("SDL_QuitSubSystem"));
    auto was_init = reinterpret_cast<sdl2_flags_fn>(sdl2_function("SDL_WasInit"));
    auto quit_all = reinterpret_cast<void (*)()>(sdl2_function("SDL_Quit"));
    if (quit == nullptr || was_init == nullptr || quit_all == nullptr) {
        return;
    }
    quit(sdl2_init_gamecontroller);
    if (was_init(0) == 0) {
        quit_all();
    }
}
#endif

} // namespace

void start_sdl() {
    log_line("Initiating SDL");
    ask_for_controller_numbers();
    if (SDL_Init(sdl_subsystems) == -1) {
        exit_with_error("Unable to init SDL. %s", sdl_error());
    }
    log_line("SDL compile-time version: %u.%u.%u", compiled_sdl.major, compiled_sdl.minor,
             compiled_sdl.patch);
    const SDL_version* linked = SDL_Linked_Version();
    log_line("SDL runtime version: %u.%u.%u", linked->major, linked->minor, linked->patch);
#ifdef CORVANTH_SDL2_CONTROLLERS
    if (controller_mode_on(*linked, std::getenv(controller_mode_variable))) {
        start_sdl2_game_controllers();
    }
#endif
}

void stop_sdl() {
    SDL_Quit();
#ifdef CORVANTH_SDL2_CONTROLLERS
    stop_sdl2_game_controllers();
#endif
    joystick = nullptr;
    screen_surface = nullptr;
}

const char* sdl_error() {
    return SDL_GetError();
}
