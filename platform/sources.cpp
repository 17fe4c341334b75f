#include "platform/sources.h"

#include <ctime>

#include "platform/buttons.h"
#include "platform/library_rand.h"

namespace {

unsigned time_seed() {
    return static_cast<unsigned>(std::time(nullptr));
}

} // namespace

// Constant, so that the installed table holds it before any code runs.
constexpr source_table program_sources = {poll_pad_event, SDL_GetTicks, SDL_Delay, library_rand,
                                          time_seed};

source_table installed_sources = program_sources;

void install_sources(const source_table& table) {
    installed_sources = table;
}
