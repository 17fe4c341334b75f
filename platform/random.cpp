#include "platform/random.h"

#include <cstdlib>

#include "platform/sources.h"

int draw_random() {
    return installed_sources.draws();
}

void seed_random() {
    std::srand(installed_sources.seed());
}
