/*
 * Supplies random numbers to the game, counting a draw alike whether it came from the script or
 * the library.
 */
#include "headless/draws.h"

#include "platform/library_rand.h"
#include "platform/random.h"
#include "platform/sources.h"

namespace {

std::vector<int> draw_script;
std::size_t draw_position = 0;
long draw_count = 0;

int scripted_draw() {
    if (draw_position < draw_script.size()) {
        ++draw_count;
        return draw_script[draw_position++];
    }
    // counted_draw does its own counting, so an increment here would count the draw twice.
    return counted_draw();
}

} // namespace

unsigned headless_seed = 1;

unsigned fixed_seed() {
    return headless_seed;
}

int counted_draw() {
    ++draw_count;
    return library_rand();
}

void reseed(unsigned seed) {
    headless_seed = seed;
    seed_random();
}

void use_scripted_draws(const std::vector<int>& draws) {
    // This has to come first: it empties draw_script and would wipe the new sequence.
    reset_draws();
    draw_script = draws;
    source_table table = installed_sources;
    table.draws = scripted_draw;
    install_sources(table);
}

long draws_made() {
    return draw_count;
}

void reset_draws() {
    draw_script.clear();
    draw_position = 0;
    draw_count = 0;
}
