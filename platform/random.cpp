#include "platform/random.h"
#include <cstdlib>
#include <ctime>
namespace {
unsigned time_seed() {
    return static_cast<unsigned>(std::time(nullptr));
}
} // namespace
random_source_fn random_source = std::rand;
seed_source_fn seed_source = time_seed;
int draw_random() {
    return random_source();
}
void seed_random() {
    std::srand(seed_source());
}
