#include "platform/window_wait.h"

#include <algorithm>
#include <cstring>

// sdl12-compat's configuration names X11 on every Unix, the browser's too, where the page's
// events come another way.
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#elif defined(SDL_VIDEO_DRIVER_X11)
#define CORVANTH_X11_EVENTS 1
#include <SDL_syswm.h>
#include <sys/select.h>
#endif

namespace {

#if defined(CORVANTH_X11_EVENTS)
// The connection to the X server the window's events come through; null under other drivers.
Display* event_display = nullptr;
#endif
#if defined(__EMSCRIPTEN__)
// The window is the page's canvas (SDL 2's browser driver, not the dummy one of a tool under
// node): its events are the page's.
bool page_events = false;

// Ends at the page's next key or mouse event, just after SDL's own handlers have queued it, or
// after ms. Under ASYNCIFY the program's stack unwinds meanwhile and the tab rests (the link names
// this function among ASYNCIFY's imports). The program wakes as from emscripten's own sleep,
// through its user callback, which ends the page's runtime once main has returned and hands on
// an exit made meanwhile.
// clang-format off
EM_JS(void, wait_for_page_event, (int ms), {
    Asyncify.handleSleep(function(wakeUp) {
        var kinds = ['keydown', 'keyup', 'mousedown', 'mouseup'];
        var timer;
        function end() {
            clearTimeout(timer);
            // Counted for whoever drives the page: after two wakes from now the program has
            // looked at its input at least once (every pass of its loops polls).
            Module.corvanthWakes = (Module.corvanthWakes || 0) + 1;
            kinds.forEach(function(kind) { window.removeEventListener(kind, soon, true); });
            callUserCallback(wakeUp);
        }
        // Heard before SDL's handlers (this one listens in the capture phase): the wait ends
        // once they have run.
        function soon() {
            clearTimeout(timer);
            timer = setTimeout(end, 0);
        }
        timer = setTimeout(end, ms);
        kinds.forEach(function(kind) { window.addEventListener(kind, soon, true); });
    });
});
// clang-format on
#endif

} // namespace

int wait_socket = -1;

void find_event_connection() {
#if defined(CORVANTH_X11_EVENTS)
    event_display = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) > 0 && info.subsystem == SDL_SYSWM_X11) {
        event_display = info.info.x11.display;
    }
#endif
#if defined(__EMSCRIPTEN__)
    char driver[32] = "";
    page_events = SDL_VideoDriverName(driver, sizeof driver) != nullptr &&
                  std::strcmp(driver, "emscripten") == 0;
#endif
}

bool wait_for_window_input(Uint32 ms) {
#if defined(CORVANTH_X11_EVENTS)
    // Without a screen the connection may be closed already (after SDL_Quit) or not yet found.
    if (event_display == nullptr || SDL_GetVideoSurface() == nullptr) {
        return false;
    }
    // Events Xlib has already read (a present that waited for the server can read some) would
    // never wake the wait below.
    if (QLength(event_display) > 0) {
        return true;
    }
    int connection = ConnectionNumber(event_display);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(connection, &readable);
    int highest = connection;
    if (wait_socket >= 0) {
        FD_SET(wait_socket, &readable);
        highest = std::max(highest, wait_socket);
    }
    timeval limit{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
    // A signal ends it early too, which is what a stop request wants.
    select(highest + 1, &readable, nullptr, nullptr, &limit);
    return true;
#elif defined(__EMSCRIPTEN__)
    if (!page_events || SDL_GetVideoSurface() == nullptr) {
        return false;
    }
    wait_for_page_event(static_cast<int>(ms));
    return true;
#else
    (void)ms;
    return false;
#endif
}
