#include "platform/random.h"

#include <cstdlib>

#include "platform/sources.h"

namespace {

random_position position = {1, 0};

} // namespace

int draw_random() {
    ++position.draws;
    return installed_sources.draws();
}

void seed_random() {
    position = {installed_sources.seed(), 0};
    std::srand(position.seed);
}

random_position current_random_position() {
    return position;
}

void set_random_position(random_position wanted) {
    position = wanted;
    std::srand(wanted.seed);
    for (long i = 0; i < wanted.draws; ++i) {
        std::rand();
    }
}

unsigned long random_generator_mark() {
    random_position kept = position;
    std::srand(1);
    unsigned long mark = 0;
    for (int i = 0; i < 3; ++i) {
        mark = mark * 31 + static_cast<unsigned long>(std::rand());
    }
    set_random_position(kept);
    return mark;
}
