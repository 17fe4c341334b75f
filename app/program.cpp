#include "app/program.h"
void run_program() {}
void hand_over_to_menu() {}
