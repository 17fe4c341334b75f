#include "screens/title.h"
void draw_title_page(int) {}
void run_title_menu() {}
