// The draws: glibc's generator, which the browser program draws from in place of its C library's
// rand, against glibc's own rand (these tests run on glibc).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/random.h"

namespace {

TEST(Random, GlibcGeneratorGivesGlibcsSequence) {
    // Seed 0 (which glibc takes as 1), small seeds, times as the program seeds with, and seeds
    // that are negative as glibc's signed words.
    const unsigned seeds[] = {0u,          1u,          2u,          42u,        127773u,
                              1700000000u, 2147483647u, 2147483648u, 4294967295u};
    for (unsigned seed : seeds) {
        std::srand(seed);
        glibc_srand(seed);
        for (int draw = 0; draw < 2000; ++draw) {
            int expected = std::rand();
            ASSERT_EQ(glibc_rand(), expected) << "seed " << seed << ", draw " << draw;
        }
    }
}

TEST(Random, GlibcGeneratorSharesNoStateWithRand) {
    glibc_srand(7);
    int first = glibc_rand();
    std::srand(99);
    for (int i = 0; i < 50; ++i) {
        std::rand();
    }
    glibc_srand(7);
    EXPECT_EQ(glibc_rand(), first);
}

} // namespace
