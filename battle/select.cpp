#include "battle/select.h"
void select_unit(int, int) {}
int show_threats() { return 0; }
void deselect_unit() {}
