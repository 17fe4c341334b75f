// Lets a test see every flip the game makes: CORVANTH_WATCH_FLIPS(watcher) defines the stand-in
// that calls watcher(screen) and then SDL's own SDL_Flip. A program linked with the shared SDL
// interposes on SDL_Flip; a static one (the ARM build) cannot, and has the linker send the game's
// calls to __wrap_SDL_Flip instead (tests/CMakeLists.txt adds --wrap=SDL_Flip to every test that
// uses this).
#pragma once

#include <SDL.h>

#if CORVANTH_STATIC_SDL
#define CORVANTH_WATCH_FLIPS(watcher)                                                              \
    extern "C" int __real_SDL_Flip(SDL_Surface* screen);                                           \
    extern "C" int __wrap_SDL_Flip(SDL_Surface* screen) {                                          \
        watcher(screen);                                                                           \
        return __real_SDL_Flip(screen);                                                            \
    }
#else
#include <dlfcn.h>
#define CORVANTH_WATCH_FLIPS(watcher)                                                              \
    int SDL_Flip(SDL_Surface* screen) {                                                            \
        using flip_fn = int (*)(SDL_Surface*);                                                     \
        static flip_fn real_flip = reinterpret_cast<flip_fn>(dlsym(RTLD_NEXT, "SDL_Flip"));        \
        watcher(screen);                                                                           \
        return real_flip(screen);                                                                  \
    }
#endif
