#include "app/options.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/program.h"
#include "platform/log.h"
#include "platform/window.h"

namespace {

constexpr const char* usage_text = "Usage: corvanth [--scale N] [--fullscreen] [[--watch] FILE]\n"
                                   "       corvanth --help | --version\n";

constexpr const char* help_text =
    "\n"
    "Options:\n"
    "  --scale N      show the 320 x 240 picture N times as large, N from 1 to 8\n"
    "                 (by default the largest that fits 85 % of the desktop's height)\n"
    "  --fullscreen   start full screen, the picture centred at the largest scale that fits\n"
    "  --watch FILE   watch a recorded game (a FILE alone does the same), then the title page\n"
    "  --help         print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Keys:\n"
    "  arrow keys           move the cursor\n"
    "  z                    confirm: select a unit, step, attack\n"
    "  x                    back: end a unit's move, show a unit's stats, change the title "
    "option\n"
    "  Tab                  end the turn\n"
    "  Escape               leave the game for the title screen; on the title screen, quit\n"
    "  Page Up, Page Down   volume up, volume down\n"
    "  F11                  switch between the window and full screen\n"
    "\n"
    "Watching a recording:\n"
    "  z                    speed: 1x, 2x, 4x, 8x\n"
    "  x                    pause, go on\n"
    "  Escape               leave for the title page\n"
    "  Tab on the title page watches the last game again.\n";

CORVANTH_PRINTF(2, 3) int misused(std::FILE* err, const char* format, ...) {
    std::fputs("corvanth: ", err);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(err, format, arguments);
    va_end(arguments);
    std::fputs("\n", err);
    std::fputs(usage_text, err);
    std::fputs("Try 'corvanth --help' for the options and the keys.\n", err);
    return options_misused;
}

// A whole number from smallest_scale to largest_scale written in digits alone (no sign, no
// space, which strtol would let through); 0 otherwise.
int scale_from(const char* text) {
    if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) {
        return 0;
    }
    long value = std::strtol(text, nullptr, 10);
    if (value < smallest_scale || value > largest_scale) {
        return 0;
    }
    return static_cast<int>(value);
}

} // namespace

int read_options(int argc, char** argv, std::FILE* out, std::FILE* err) {
    // Kept aside until the whole line is read: a command line the program ends on sets nothing.
    int scale = requested_scale;
    bool fullscreen = requested_fullscreen;
    std::string watch = watch_at_start;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* scale_text = nullptr;
        if (std::strcmp(argument, "--help") == 0) {
            std::fputs(usage_text, out);
            std::fputs(help_text, out);
            return 0;
        }
        if (std::strcmp(argument, "--version") == 0) {
            std::fprintf(out, "Corvanth %s\n", game_version);
            return 0;
        }
        if (std::strcmp(argument, "--fullscreen") == 0) {
            fullscreen = true;
            continue;
        }
        if (std::strcmp(argument, "--watch") == 0) {
            if (i + 1 == argc) {
                return misused(err, "--watch needs the file of a recording");
            }
            watch = argv[++i];
            continue;
        }
        // A file alone: what a file manager, or a file dropped onto the program, hands over.
        if (argument[0] != '-') {
            watch = argument;
            continue;
        }
        if (std::strcmp(argument, "--scale") == 0) {
            scale_text = i + 1 < argc ? argv[++i] : "";
        } else if (std::strncmp(argument, "--scale=", 8) == 0) {
            scale_text = argument + 8;
        } else {
            return misused(err, "unknown option: %s", argument);
        }
        // Nothing after it (--scale last, --scale=, --scale "") would read "not " and stop.
        if (*scale_text == '\0') {
            return misused(err, "--scale needs a number from %d to %d", smallest_scale,
                           largest_scale);
        }
        scale = scale_from(scale_text);
        if (scale == 0) {
            return misused(err, "--scale takes a whole number from %d to %d, not %s",
                           smallest_scale, largest_scale, scale_text);
        }
    }
    requested_scale = scale;
    requested_fullscreen = fullscreen;
    watch_at_start = watch;
    return options_start;
}
