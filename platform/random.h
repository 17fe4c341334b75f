// Every random decision of the game draws from here, in the order the rules make them.
#pragma once

// Every draw of the game goes through draw_random and every seeding through seed_random; the
// values come from the installed sources (platform/sources.h): rand, seeded once per run with
// the time, in the program.
int draw_random();
// Seeds rand with what the seed source gives (the current time in seconds in the program).
void seed_random();
