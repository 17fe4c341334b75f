// SDL.h renames main on Windows, where SDL's entry glue (SDLmain) owns WinMain and calls the game's
// main once it has set up standard output, standard error and the command line.
#include <SDL.h>

#include "app/program.h"
#include "platform/build.h"

int main(int, char**) {
    run_program();
    if (handheld_build) {
        hand_over_to_menu();
    }
    return 0;
}
