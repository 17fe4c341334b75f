// The panel over the title page at start-up that offers to continue a saved game, and the one
// that says a saved game could not be read.
#pragma once

#include <string>

#include "battle/game_text.h"

// Shows the saved game's turn, whose turn it is and who plays each side, with "(A) Continue"
// and "(B) New game". Returns true for (A); (B), a quit request or a stop give false.
bool ask_to_continue(const game_state& state);
// Says that no game can be kept, since the folder of the player's files cannot be written, until
// a fresh press.
void show_unkept_games();
// Says why the saved game was refused and whether it was put aside (or could not be: a
// read-only folder), until a fresh press.
void show_refused_save(const std::string& reason, bool put_aside);
