// Every random decision of the game draws from here, in the order the rules make them.
#pragma once

// Every draw of the game goes through draw_random and every seeding through seed_random; the
// values come from the installed sources (platform/sources.h): rand, seeded once per run with
// the time, in the program.
int draw_random();
// Seeds rand with what the seed source gives (the current time in seconds in the program).
void seed_random();

// Where the draws stand: the seed rand was last given and the draws made since. Setting a
// position seeds rand and draws up to it, so that the draws that follow are the ones that
// followed there.
struct random_position {
    unsigned seed;
    long draws;
};
random_position current_random_position();
void set_random_position(random_position position);
// The first draws of rand seeded with 1: tells one generator from another (glibc's rand from
// the Windows C library's) without moving the position.
unsigned long random_generator_mark();
