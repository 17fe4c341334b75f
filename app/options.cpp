/*
 * Turns the command line into start-up settings, or into a message and an exit status.
 * read_options walks the words from left to right and gathers the settings in local copies;
 * whole_number and read_join check single values, and network_fault judges the combination once
 * all words are read. Each complaint goes through misused, which also supplies the status to
 * return. The globals are assigned together at the very end, so a refused line, or one that asks
 * for help or the version, leaves them as they were.
 */
#include "app/options.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/meeting.h"
#include "app/program.h"
#include "platform/log.h"
#include "platform/window.h"

namespace {

constexpr const char* usage_text =
    "Usage: corvanth [--scale N] [--fullscreen] [[--watch] FILE]\n"
    "       corvanth [--scale N] [--fullscreen] --host [PORT] [--side light|dark]\n"
    "       corvanth [--scale N] [--fullscreen] --join ADDRESS[:PORT]\n"
    "       corvanth --help | --version\n";

// The scale range and the default port are written out here, so a change to smallest_scale,
// largest_scale or default_port needs this text changed too.
constexpr const char* help_text =
    "\n"
    "Options:\n"
    "  --scale N      show the 320 x 240 picture N times as large, N from 1 to 8\n"
    "                 (by default the largest that fits 85 % of the desktop's height)\n"
    "  --fullscreen   start full screen, the picture centred at the largest scale that fits\n"
    "  --watch FILE   watch a recorded game (a FILE alone does the same), then the title page\n"
    "  --host [PORT]  wait for the other player of a network game on PORT (by default 27960)\n"
    "  --side SIDE    the side the host plays, light or dark (by default dark); the guest\n"
    "                 plays the other\n"
    "  --join ADDRESS[:PORT]\n"
    "                 join the network game hosted at ADDRESS (an IPv4 address or a host\n"
    "                 name) on PORT (by default 27960)\n"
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

// Returns the exit status, so a caller can complain and leave in one statement. Words from the
// command line must be passed as arguments, never as the format, or a percent sign in them would
// be read as a conversion.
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

constexpr const char* digits = "0123456789";
constexpr int largest_port = 65535;
// A host name's longest, and the characters of names and dotted addresses.
constexpr std::size_t address_limit = 253;
constexpr const char* address_characters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-";

// A whole number from smallest to largest (smallest above 0) written in digits alone (no sign,
// no space, which strtol would let through); 0 otherwise.
int whole_number(const char* text, int smallest, int largest) {
    // An empty text needs its own test, since its span and its length are both 0. Nine digits at
    // most keep strtol within a 32-bit long; leading zeros count towards the nine, so 0080 gives
    // 80 but 0000000080 is refused.
    if (*text == '\0' || std::strspn(text, digits) != std::strlen(text) || std::strlen(text) > 9) {
        return 0;
    }
    long value = std::strtol(text, nullptr, 10);
    if (value < smallest || value > largest) {
        return 0;
    }
    return static_cast<int>(value);
}

// ADDRESS[:PORT] into the wish; the complaint, or "" when it is sound. The address goes to the
// system's resolver alone, so only a name's or a dotted address's characters are let through.
std::string read_join(const std::string& text, network_wish& wish) {
    // Tested before the split: [::1]:80 would be cut at its first colon and get the general
    // complaint instead of this one.
    if (!text.empty() && text[0] == '[') {
        return "--join takes an IPv4 address or a host name; IPv6 addresses are not supported";
    }
    std::size_t colon = text.find(':');
    // Without a colon, find gives npos and substr takes the whole text. With one, host:80 splits
    // into host and 80.
    std::string address = text.substr(0, colon);
    if (address.empty() || address.size() > address_limit ||
        address.find_first_not_of(address_characters) != std::string::npos) {
        return "--join takes an IPv4 address or a host name, not " + text;
    }
    if (colon != std::string::npos) {
        std::string port = text.substr(colon + 1);
        // A refused port leaves 0 in the wish, which does no harm because read_options drops its
        // copy along with the complaint. An empty port, as in "host:", is refused too and does not
        // fall back to the default.
        wish.port = whole_number(port.c_str(), 1, largest_port);
        if (wish.port == 0) {
            return "the port takes a whole number from 1 to 65535, not " + port;
        }
    }
    wish.address = address;
    return "";
}

// A network wish that cannot be played: the complaint, or "" when it is sound.
const char* network_fault(const network_wish& wish, bool side_given, const std::string& watch) {
    // Can only be judged after the last word, because --side may stand before --host.
    if (side_given && wish.role != network_host) {
        return "--side chooses the host's side: give it with --host";
    }
    if (wish.role != network_none && !watch.empty()) {
        return "a network game and a recording to watch cannot go together";
    }
    return "";
}

} // namespace

int read_options(int argc, char** argv, std::FILE* out, std::FILE* err) {
    // Kept aside until the whole line is read: a command line the program ends on sets nothing.
    int scale = requested_scale;
    bool fullscreen = requested_fullscreen;
    std::string watch = watch_at_start;
    // Whatever the line leaves out, such as the port, keeps the value it has in the global.
    network_wish network = network_at_start;
    // host_side has a default, so its value alone cannot tell whether --side was given.
    bool side_given = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* scale_text = nullptr;
        // Acts as soon as it is reached: --help --scale 99 prints the help, while --scale 99
        // --help ends with the complaint about the scale.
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
            // The next word is taken whatever it looks like, so a file whose name begins with a
            // dash can be given this way.
            watch = argv[++i];
            continue;
        }
        if (std::strcmp(argument, "--host") == 0 || std::strcmp(argument, "--join") == 0) {
            // Stands before both branches, so a repeated --host is refused just like --host with
            // --join.
            if (network.role != network_none) {
                return misused(err, "--host and --join are given once, and not together");
            }
        }
        if (std::strcmp(argument, "--host") == 0) {
            network.role = network_host;
            // The port is optional: a word of digits after it is the port.
            if (i + 1 < argc && argv[i + 1][0] != '\0' &&
                std::strchr(digits, argv[i + 1][0]) != nullptr) {
                // Only the first character has been looked at: 80x is taken as the port and
                // refused, while game.rec is left for the next round as a file. The empty word was
                // ruled out first because strchr also finds the terminating zero.
                const char* port = argv[++i];
                network.port = whole_number(port, 1, largest_port);
                if (network.port == 0) {
                    return misused(err, "--host takes a port from 1 to 65535, not %s", port);
                }
            }
            continue;
        }
        if (std::strcmp(argument, "--join") == 0) {
            if (i + 1 == argc) {
                return misused(err, "--join needs the host's ADDRESS[:PORT]");
            }
            network.role = network_join;
            std::string fault = read_join(argv[++i], network);
            if (!fault.empty()) {
                return misused(err, "%s", fault.c_str());
            }
            continue;
        }
        if (std::strcmp(argument, "--side") == 0) {
            // A missing value becomes an empty one and gets the same complaint as a wrong one.
            const char* side = i + 1 < argc ? argv[++i] : "";
            if (std::strcmp(side, "light") != 0 && std::strcmp(side, "dark") != 0) {
                return misused(err, "--side takes light or dark, not '%s'", side);
            }
            // Only the two accepted words get this far, so the first letter tells them apart.
            network.host_side = side[0] == 'l' ? side_light : side_dark;
            side_given = true;
            continue;
        }
        // A file alone: what a file manager, or a file dropped onto the program, hands over.
        if (argument[0] != '-') {
            // The last file named wins, with or without --watch.
            watch = argument;
            continue;
        }
        if (std::strcmp(argument, "--scale") == 0) {
            scale_text = i + 1 < argc ? argv[++i] : "";
        } else if (std::strncmp(argument, "--scale=", 8) == 0) {
            // Skips the 8 characters of "--scale=", so --scale=3 leaves 3 for the checks shared
            // with the two-word form.
            scale_text = argument + 8;
        } else {
            // --watch=FILE ends here too, since only --scale has a form with an equals sign.
            return misused(err, "unknown option: %s", argument);
        }
        // Nothing after it (--scale last, --scale=, --scale "") would read "not " and stop.
        if (*scale_text == '\0') {
            return misused(err, "--scale needs a number from %d to %d", smallest_scale,
                           largest_scale);
        }
        scale = whole_number(scale_text, smallest_scale, largest_scale);
        if (scale == 0) {
            return misused(err, "--scale takes a whole number from %d to %d, not %s",
                           smallest_scale, largest_scale, scale_text);
        }
    }
    const char* fault = network_fault(network, side_given, watch);
    if (*fault != '\0') {
        return misused(err, "%s", fault);
    }
    requested_scale = scale;
    network_at_start = network;
    requested_fullscreen = fullscreen;
    watch_at_start = watch;
    return options_start;
}
