#include "battle/view.h"
char message_line[message_capacity] = "";
balance_view compute_balance(int, int) { return {0, 0, 0}; }
void draw_tile(int, int, int) {}
void draw_cursor() {}
void draw_board() {}
void draw_status_line(int, int) {}
void show_message(const char*, ...) {}
