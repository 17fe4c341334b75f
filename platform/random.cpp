#include "platform/random.h"

#include "platform/library_rand.h"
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
    library_srand(random_seed);
}

void restore_random(unsigned seed, long draws) {
    random_seed = seed;
    if (installed_sources.draws == library_rand) {
        // Straight there: after a long run of games, replaying its millions of draws one by one
        // would keep the player waiting, most of all on the handheld.
        library_restore(seed, draws);
        random_draws = draws;
        return;
    }
    // Another source (a script, a counting one) is only known by drawing from it.
    random_draws = 0;
    library_srand(seed);
    while (random_draws < draws) {
        draw_random();
    }
}
