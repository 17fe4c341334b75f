// The C library's rand as the game draws from it, and copies of the generators of the two C
// libraries the game runs on (glibc's, Windows'), so that a position is reached without drawing
// to it and the browser draws the sequence Linux draws.
#pragma once

#include <cstdint>

// The C library's rand and srand as the game uses them. In the browser, whose C library has
// another rand, they follow glibc's sequence, so that a seed gives the same battlefields there
// as on Linux.
int library_rand();
void library_srand(unsigned seed);
// library_srand(seed) followed by draws calls of library_rand, without the calls.
void library_restore(unsigned seed, long draws);

// glibc's rand and srand (its additive feedback generator, random_r's TYPE_3), with no state
// shared with the C library's.
int glibc_rand();
void glibc_srand(unsigned seed);
// Moves glibc's generator on by draws draws at once.
void glibc_advance(long draws);

// Where Windows' C library's rand stands after seeding with seed and drawing draws times.
std::uint32_t msvcrt_state_after(unsigned seed, long draws);
