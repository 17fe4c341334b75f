// A new random battlefield for every game.
#pragma once

void generate_battlefield();
void place_home_armies();
