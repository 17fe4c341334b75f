/*
 * Keeps the installed tables packed at the front of a fixed array and, at each moment of a game,
 * walks them in order, skipping empty entries. The public tell functions differ only in the member
 * pointer they give to one shared loop.
 */
#include "flow/hooks.h"

#include <algorithm>

#include "platform/log.h"

namespace {

const game_hooks* installed[game_hooks_limit] = {};
int installed_count = 0;

// Calls the entry of every installed table that has one.
template <typename... Args> void tell(void (*game_hooks::*entry)(Args...), Args... args) {
    for (int i = 0; i < installed_count; ++i) {
        if (installed[i]->*entry != nullptr) {
            (installed[i]->*entry)(args...);
        }
    }
}

} // namespace

void install_game_hooks(const game_hooks* hooks) {
    const game_hooks** end = installed + installed_count;
    // Looked for before the limit is checked, so installing a present table again stays silent
    // even when the array is full.
    if (std::find(installed, end, hooks) != end) {
        return;
    }
    if (installed_count == game_hooks_limit) {
        log_line("More than %d tables of game hooks: one is left out.", game_hooks_limit);
        return;
    }
    installed[installed_count++] = hooks;
}

void remove_game_hooks(const game_hooks* hooks) {
    const game_hooks** end = installed + installed_count;
    const game_hooks** found = std::find(installed, end, hooks);
    if (found == end) {
        return;
    }
    // With A, B, C installed and B removed, C moves to index 1, the count becomes 2 and slot 2 is
    // cleared.
    std::copy(found + 1, end, found);
    installed[--installed_count] = nullptr;
}

void tell_game_begins(int phase) {
    tell(&game_hooks::game_begins, phase);
}

void tell_turn_starts() {
    tell(&game_hooks::turn_starts);
}

void tell_action_taken() {
    tell(&game_hooks::action_taken);
}

void tell_victory_shows() {
    tell(&game_hooks::victory_shows);
}

void tell_game_ends() {
    tell(&game_hooks::game_ends);
}
