// Every random decision of the game draws from here, in the order the rules make them.
#pragma once

// Every draw of the game goes through draw_random and every seeding through seed_random; the
// values come from the installed sources (platform/sources.h): the C library's rand, seeded once
// per run with the time, in the program.
int draw_random();
// Seeds the C library's rand with what the seed source gives (the current time in seconds in the
// program).
void seed_random();

// Where the generator stands: the seed it was last given and the draws made since. The
// generator seeded with random_seed and moved on by random_draws draws is exactly there again.
extern unsigned random_seed;
extern long random_draws;
// Puts the generator where seeding it with seed and drawing draws times would. With the C
// library's rand, which the programs draw from, it jumps there without a draw, at the same cost
// for any position; only another source (a script's, a counting one) is moved on draw by draw.
void restore_random(unsigned seed, long draws);

// The generator's name: a position is only meaningful to the same generator. glibc's rand
// serves Linux and the ARM handheld alike; Windows has its own C library's.
#ifdef _WIN32
constexpr const char* random_generator = "msvcrt-rand";
#else
constexpr const char* random_generator = "glibc-rand";
#endif
