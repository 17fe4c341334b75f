// Settings every test executable starts with, whatever runs it (CTest, a shell, a debugger):
// SDL's dummy drivers unless others are named, and the sanitizers' options.
#include <cstdlib>

extern "C" const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=0";
}
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
// Leaks inside the system's libraries that the game cannot free go here, one "leak:" line each.
extern "C" const char* __lsan_default_suppressions() {
    // Xlib keeps the locale strings SDL's X11 driver hands it for its input method.
    return "leak:libX11.so\n";
}

namespace {
const bool headless_drivers =
    setenv("SDL_VIDEODRIVER", "dummy", 0) == 0 && setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;
} // namespace
