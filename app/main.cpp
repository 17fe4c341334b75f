// SDL.h renames main on Windows, where SDL's entry glue (SDLmain) owns WinMain and calls the game's
// main once it has set up standard output, standard error and the command line.
#include <SDL.h>

#include "app/options.h"
#include "app/program.h"
#include "platform/build.h"
#include "platform/stop.h"

// The handheld's menu program starts it with no arguments; the desktop program reads its
// options first.
int main(int argc, char** argv) {
    if (!handheld_build) {
        int status = read_options(argc, argv, stdout, stderr);
        if (status != options_start) {
            return status;
        }
    }
    run_program();
    // Only the players' own leaving hands over; a program the system stopped just ends.
    if (handheld_build && stop_requested == 0) {
        hand_over_to_menu();
    }
    return 0;
}
