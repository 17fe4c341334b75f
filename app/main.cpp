#include "app/program.h"
#include "platform/build.h"
#include "platform/stop.h"

int main(int, char**) {
    run_program();
    // Only the players' own leaving hands over; a program the system stopped just ends.
    if (handheld_build && stop_requested == 0) {
        hand_over_to_menu();
    }
    return 0;
}
