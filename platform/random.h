// Every random decision of the game draws from here, in the order the rules make them.
#pragma once

// The program draws from the standard library's rand, seeded once per run with the time;
// tests may put a fixed seed or a scripted sequence of draws here.
using random_source_fn = int (*)();
using seed_source_fn = unsigned (*)();
extern random_source_fn random_source;
extern seed_source_fn seed_source;

int draw_random();
// Seeds rand with what seed_source gives (the current time in seconds in the program).
void seed_random();
