// The random draws of a headless run: a fixed seed, every draw counted, and a scripted sequence
// of draws where a test needs chosen values. All of it sits behind draw_random and seed_random.
#pragma once

#include <vector>

// What the headless seed source gives.
extern unsigned headless_seed;
unsigned fixed_seed();
// Draws from rand and counts the draw.
int counted_draw();
// Sets the headless seed and seeds through seed_random, as start-up does.
void reseed(unsigned seed);

// A scripted sequence of draws in place of rand, installed with the other sources unchanged;
// past its end, draws come from rand again.
void use_scripted_draws(const std::vector<int>& draws);
// The draws made since the last reset_draws or use_scripted_draws.
long draws_made();
// No draw counted, no scripted draw left.
void reset_draws();
