// The saved game: written at every turn's start and after every human action that changed the
// game, removed by a victory, and offered at start-up.
#pragma once

#include <string>

#include "battle/game_text.h"
#include "flow/hooks.h"

// Beside logfile.txt, in the directory the program runs in.
constexpr const char* save_path = "savegame.txt";
// Where a saved game that cannot be read is moved.
constexpr const char* refused_save_path = "savegame.bad";

// On in the programs; the headless core turns it off unless a run asks for it.
extern bool saving_enabled;

// Writes the game as it stands when saving is on and a human plays a side. A failed write logs
// one line and leaves the old save.
void save_game(int phase);
// A won game leaves no save.
void forget_saved_game();
// After a human action: saved when it changed the game since the last save (the cursor alone
// is no change), or forgotten when it won the game; nothing once a stop was asked for, since an
// action cut short may not be whole.
void save_after_action();

// Saving's entries in the turn loop's hooks, installed at start-up: at every turn start the
// game is saved, or forgotten once it is won (a computer's win is seen only there, at the
// losing side's turn); after a human action, save_after_action; a won game's end forgets it.
extern const game_hooks saving_hooks;

enum saved_result {
    saved_none,
    saved_found,
    // Refused, and moved to refused_save_path.
    saved_refused,
    // Refused, and left where it is: it could not be moved (a read-only folder), so the next
    // start refuses it again.
    saved_refused_kept,
};
// Reads the saved game, or first the temporary file of a write that a power cut kept from
// being put in place, when it is whole. A save that cannot be used is moved aside, and logged
// with its reason and whether it moved. Nothing is logged when there is no save.
saved_result read_saved_game(game_state& state, std::string& reason);
// The saved game read and offered on its panel: true, with it in state, when the player chose to
// continue it; a save that could not be read is said on its panel.
bool choose_saved_game(game_state& state);
