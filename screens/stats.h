// The panel with one unit's name and current values.
#pragma once

void show_unit_stats(int col, int row);
