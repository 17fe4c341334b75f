// The draws: glibc's generator, which the browser program draws from in place of its C library's
// rand, against glibc's own rand (these tests run on glibc).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/library_rand.h"
#include "platform/random.h"
#include "platform/sources.h"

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

// Positions to jump to: none, within the first words, across the words glibc throws away at
// seeding, a game's set-up, and a long run of games.
struct jump_case {
    unsigned seed;
    long draws;
};
constexpr jump_case jump_cases[] = {{1u, 0},
                                    {1u, 1},
                                    {7u, 30},
                                    {7u, 31},
                                    {42u, 310},
                                    {0u, 3608},
                                    {1700000000u, 12345},
                                    {4294967295u, 250000}};

std::vector<int> next_draws(int (*draw)(), int count) {
    std::vector<int> draws;
    for (int i = 0; i < count; ++i) {
        draws.push_back(draw());
    }
    return draws;
}

TEST(Random, AJumpLandsWhereDrawingLands) {
    for (const jump_case& c : jump_cases) {
        glibc_srand(c.seed);
        for (long i = 0; i < c.draws; ++i) {
            glibc_rand();
        }
        std::vector<int> drawn = next_draws(glibc_rand, 100);
        glibc_srand(c.seed);
        glibc_advance(c.draws);
        EXPECT_EQ(next_draws(glibc_rand, 100), drawn) << "seed " << c.seed << ", " << c.draws;

        std::uint32_t state = c.seed;
        for (long i = 0; i < c.draws; ++i) {
            state = state * 214013u + 2531011u;
        }
        EXPECT_EQ(msvcrt_state_after(c.seed, c.draws), state) << "seed " << c.seed;
    }
}

TEST(Random, TheLibrarysRandIsRestoredWithoutDrawing) {
    source_table before = installed_sources;
    source_table program = before;
    program.draws = library_rand;
    install_sources(program);
    // Twice over, so that each of the restores' buffers is used and left again.
    for (int round = 0; round < 2; ++round) {
        for (const jump_case& c : jump_cases) {
            library_srand(c.seed);
            for (long i = 0; i < c.draws; ++i) {
                library_rand();
            }
            std::vector<int> drawn = next_draws(library_rand, 100);
            restore_random(c.seed, c.draws);
            EXPECT_EQ(random_seed, c.seed);
            EXPECT_EQ(random_draws, c.draws);
            EXPECT_EQ(next_draws(draw_random, 100), drawn) << "seed " << c.seed << ", " << c.draws;
        }
    }
    // Seeding after a restore gives the seed's sequence, as before any restore.
    library_srand(2024);
    glibc_srand(2024);
    EXPECT_EQ(next_draws(library_rand, 500), next_draws(glibc_rand, 500));
    install_sources(before);
}

} // namespace
