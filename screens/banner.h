// The turn banner that opens every side's turn and the victory panel that ends a won game.
#pragma once

void show_turn_banner();
void show_victory();
