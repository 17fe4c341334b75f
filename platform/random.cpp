#include "platform/random.h"

#include <cstdint>
#include <cstdlib>

#include "platform/sources.h"

unsigned random_seed = 0;
long random_draws = 0;

namespace {

// glibc's state for rand: 31 words, the newest sum taken from the words 31 and 3 back.
constexpr int glibc_degree = 31;
constexpr int glibc_separation = 3;
// srandom_r throws away this many results so that close seeds give unrelated sequences.
constexpr int glibc_discarded = 10 * glibc_degree;

std::int32_t glibc_state[glibc_degree];
int glibc_front = glibc_separation;
int glibc_rear = 0;

} // namespace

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
    random_draws = 0;
    library_srand(seed);
    while (random_draws < draws) {
        draw_random();
    }
}

int glibc_rand() {
    // Unsigned: the sum wraps as glibc's does.
    std::uint32_t sum = static_cast<std::uint32_t>(glibc_state[glibc_front]) +
                        static_cast<std::uint32_t>(glibc_state[glibc_rear]);
    glibc_state[glibc_front] = static_cast<std::int32_t>(sum);
    glibc_front = (glibc_front + 1) % glibc_degree;
    glibc_rear = (glibc_rear + 1) % glibc_degree;
    return static_cast<int>(sum >> 1);
}

void glibc_srand(unsigned seed) {
    // Seed 0 would give a state of zeros; glibc takes 1 instead.
    std::int32_t word = seed == 0 ? 1 : static_cast<std::int32_t>(seed);
    glibc_state[0] = word;
    // 16807 * word mod (2^31 - 1), by Schrage's method so that nothing overflows.
    for (int i = 1; i < glibc_degree; ++i) {
        std::int32_t high = word / 127773;
        std::int32_t low = word % 127773;
        word = 16807 * low - 2836 * high;
        if (word < 0) {
            word += 2147483647;
        }
        glibc_state[i] = word;
    }
    glibc_front = glibc_separation;
    glibc_rear = 0;
    for (int i = 0; i < glibc_discarded; ++i) {
        glibc_rand();
    }
}

#if defined(__EMSCRIPTEN__)
int library_rand() {
    return glibc_rand();
}

void library_srand(unsigned seed) {
    glibc_srand(seed);
}
#else
int library_rand() {
    return std::rand();
}

void library_srand(unsigned seed) {
    std::srand(seed);
}
#endif
