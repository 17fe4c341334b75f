#include "app/program.h"
#include "platform/build.h"

int main(int, char**) {
    run_program();
    if (handheld_build) {
        hand_over_to_menu();
    }
    return 0;
}
