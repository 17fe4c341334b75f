#include "screens/stats.h"
void show_unit_stats(int, int) {}
