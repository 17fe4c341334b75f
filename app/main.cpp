// SDL.h renames main on Windows, where SDL's entry glue (SDLmain) owns WinMain and calls the game's
// main once it has set up standard output, standard error and the command line.
#include <SDL.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "app/program.h"
#include "platform/build.h"
#include "platform/places.h"
#include "platform/stop.h"

// The handheld's menu program starts it with no arguments; the desktop program reads its
// options first, from the command line as the system has it (SDLmain's argv on Windows holds
// only what the code page can say).
int main(int argc, char** argv) {
    if (!handheld_build) {
        std::vector<std::string> arguments = command_line(argc, argv);
        std::vector<char*> pointers;
        for (std::string& argument : arguments) {
            pointers.push_back(&argument[0]);
        }
        int status =
            read_options(static_cast<int>(pointers.size()), pointers.data(), stdout, stderr);
        if (status != options_start) {
            return status;
        }
    }
    // A recording named from where the program was started, before the places move.
    if (!watch_at_start.empty()) {
        watch_at_start = full_path(watch_at_start);
    }
    choose_places();
    run_program();
    // Only the players' own leaving hands over; a program the system stopped just ends.
    if (handheld_build && stop_requested == 0) {
        hand_over_to_menu();
    }
    return 0;
}
