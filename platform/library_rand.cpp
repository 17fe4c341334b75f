#include "platform/library_rand.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <stdlib.h>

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

namespace {

// A polynomial in x of degree below glibc_degree, with coefficients that wrap as the state's
// words do.
using glibc_polynomial = std::array<std::uint32_t, glibc_degree>;

// a * b, reduced with the generator's own rule: the newest word is the sum of the words 31 and 3
// back, so x^31 = x^28 + 1.
glibc_polynomial multiply_reduced(const glibc_polynomial& a, const glibc_polynomial& b) {
    std::uint32_t product[2 * glibc_degree - 1] = {};
    for (int i = 0; i < glibc_degree; ++i) {
        for (int j = 0; j < glibc_degree; ++j) {
            product[i + j] += a[i] * b[j];
        }
    }
    for (int k = 2 * glibc_degree - 2; k >= glibc_degree; --k) {
        product[k - glibc_separation] += product[k];
        product[k - glibc_degree] += product[k];
    }
    glibc_polynomial reduced{};
    for (int i = 0; i < glibc_degree; ++i) {
        reduced[i] = product[i];
    }
    return reduced;
}

// x^n reduced as above: its coefficients say how the word n places on is made of today's words.
glibc_polynomial power_of_x(unsigned long n) {
    glibc_polynomial result{};
    result[0] = 1;
    glibc_polynomial square{};
    square[1] = 1;
    for (; n > 0; n >>= 1) {
        if ((n & 1) != 0) {
            result = multiply_reduced(result, square);
        }
        square = multiply_reduced(square, square);
    }
    return result;
}

} // namespace

void glibc_advance(long draws) {
    if (draws <= 0) {
        return;
    }
    // The words from oldest to newest, and the 30 that the next draws would make, which the
    // words further on are built from too.
    std::uint32_t words[2 * glibc_degree - 1];
    for (int i = 0; i < glibc_degree; ++i) {
        words[i] = static_cast<std::uint32_t>(glibc_state[(glibc_front + i) % glibc_degree]);
    }
    for (int i = glibc_degree; i < 2 * glibc_degree - 1; ++i) {
        words[i] = words[i - glibc_degree] + words[i - glibc_separation];
    }
    glibc_polynomial mix = power_of_x(static_cast<unsigned long>(draws));
    for (int i = 0; i < glibc_degree; ++i) {
        std::uint32_t word = 0;
        for (int k = 0; k < glibc_degree; ++k) {
            word += mix[k] * words[k + i];
        }
        glibc_state[(glibc_front + i) % glibc_degree] = static_cast<std::int32_t>(word);
    }
}

std::uint32_t msvcrt_state_after(unsigned seed, long draws) {
    // Each draw maps the state s to s * 214013 + 2531011; n draws are one such map, composed
    // from the maps of 1, 2, 4... draws.
    std::uint32_t multiplier = 1;
    std::uint32_t increment = 0;
    std::uint32_t step_multiplier = 214013;
    std::uint32_t step_increment = 2531011;
    for (unsigned long n = draws > 0 ? static_cast<unsigned long>(draws) : 0; n > 0; n >>= 1) {
        if ((n & 1) != 0) {
            multiplier *= step_multiplier;
            increment = increment * step_multiplier + step_increment;
        }
        step_increment = step_increment * step_multiplier + step_increment;
        step_multiplier *= step_multiplier;
    }
    return seed * multiplier + increment;
}

#if defined(__EMSCRIPTEN__)
int library_rand() {
    return glibc_rand();
}

void library_srand(unsigned seed) {
    glibc_srand(seed);
}

void library_restore(unsigned seed, long draws) {
    glibc_srand(seed);
    glibc_advance(draws);
}
#elif defined(_WIN32)
int library_rand() {
    return std::rand();
}

void library_srand(unsigned seed) {
    std::srand(seed);
}

void library_restore(unsigned seed, long draws) {
    // srand sets the state itself.
    std::srand(msvcrt_state_after(seed, draws));
}
#else
int library_rand() {
    return std::rand();
}

void library_srand(unsigned seed) {
    std::srand(seed);
}

void library_restore(unsigned seed, long draws) {
    // Worked out on the copy of glibc's generator, then handed to glibc whole: setstate's buffer
    // is a word saying the generator's type (3) and where its rear word is, then the words. Two
    // buffers in turn, because setstate first writes the position of the one it leaves.
    static std::int32_t buffers[2][1 + glibc_degree];
    static int next = 0;
    std::int32_t* buffer = buffers[next];
    next = 1 - next;
    glibc_srand(seed);
    glibc_advance(draws);
    constexpr int glibc_types = 5;
    constexpr int glibc_type = 3;
    buffer[0] = glibc_types * glibc_rear + glibc_type;
    for (int i = 0; i < glibc_degree; ++i) {
        buffer[1 + i] = glibc_state[i];
    }
    setstate(reinterpret_cast<char*>(buffer));
}
#endif
