// What the turn loop tells the modules that follow a game: saving, the recorder, the watcher
// (and the network game to come). Each keeps one table of entries, nullptr where it has nothing
// to do, and installs it; the turn loop calls each moment's entries in the order the tables
// were installed, so the turn loop includes none of them.
#pragma once

struct game_hooks {
    // A game is set up, new or continued, in the phase given (phase_banner or phase_passes of
    // battle/game_text.h). A watched game is not one: nothing begins to follow it.
    void (*game_begins)(int phase);
    // A side's turn starts, before its banner.
    void (*turn_starts)();
    // A human's action was taken (it may have changed the game, or won it).
    void (*action_taken)();
    // The victory panel is about to show; the input after it only dismisses the panel.
    void (*victory_shows)();
    // The game is over: won, left or stopped.
    void (*game_ends)();
};

// The most tables installed at once.
constexpr int game_hooks_limit = 4;

// Adds the table after those installed; the table must live while it is installed. Installing a
// table already there changes nothing, and so does one beyond the limit, which is a
// programmer's error and is logged.
void install_game_hooks(const game_hooks* hooks);
// Takes the table out; the others keep their order.
void remove_game_hooks(const game_hooks* hooks);

// Called by the turn loop: every installed table's entry for the moment, in order.
void tell_game_begins(int phase);
void tell_turn_starts();
void tell_action_taken();
void tell_victory_shows();
void tell_game_ends();
