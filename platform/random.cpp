#include "platform/random.h"

#include <cstdlib>

#include "platform/sources.h"

unsigned random_seed = 0;
long random_draws = 0;

int draw_random() {
    ++random_draws;
    return installed_sources.draws();
}

void seed_random() {
    random_seed = installed_sources.seed();
    random_draws = 0;
    std::srand(random_seed);
}

void restore_random(unsigned seed, long draws) {
    random_seed = seed;
    random_draws = 0;
    std::srand(seed);
    while (random_draws < draws) {
        draw_random();
    }
}
