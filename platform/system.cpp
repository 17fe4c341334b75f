#include "platform/system.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/build.h"
#include "platform/buttons.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/window.h"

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
}

void stop_sdl() {
    SDL_Quit();
    joystick = nullptr;
    screen_surface = nullptr;
}

const char* sdl_error() {
    return SDL_GetError();
}
