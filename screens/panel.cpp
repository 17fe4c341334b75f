#include "screens/panel.h"
void draw_panel() {}
void wait_for_fresh_press() {}
