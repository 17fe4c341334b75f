#include "screens/banner.h"
void show_turn_banner() {}
void show_victory() {}
