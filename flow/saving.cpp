#include "flow/saving.h"

#include <cerrno>
#include <cstring>

#include "battle/model.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/stop.h"
#include "screens/saved.h"

bool saving_enabled = true;

namespace {

// The last game written, to tell an action that changed the game from one that did not.
game_state last_saved{};
bool saved_once = false;

bool human_plays() {
    return !side_is_computer(side_dark) || !side_is_computer(side_light);
}

const char* read_failure(read_result result) {
    switch (result) {
    case read_too_large:
        return "the file is too large";
    case read_not_a_file:
        return "it is not a file";
    default:
        return "the file cannot be read";
    }
}

// Reads and checks one file; false with the reason when it holds no usable game.
bool read_one(const std::string& path, read_result& result, game_state& state,
              std::string& reason) {
    std::string text;
    result = read_file_bounded(path, game_text_limit, text);
    if (result != read_ok) {
        reason = read_failure(result);
        return false;
    }
    return decode_game(text, state, reason);
}

void write_save(const game_state& state) {
    std::string error;
    if (!write_file_atomically(save_path, encode_game(state), error)) {
        log_line("The game could not be saved: %s", error.c_str());
        return;
    }
    last_saved = state;
    saved_once = true;
}

void save_at_turn_start() {
    if (winner == no_side) {
        save_game(phase_banner);
    } else {
        forget_saved_game();
    }
}

void forget_won_game() {
    if (winner != no_side) {
        forget_saved_game();
    }
}

} // namespace

const game_hooks saving_hooks = {nullptr, save_at_turn_start, save_after_action, nullptr,
                                 forget_won_game};

void save_game(int phase) {
    if (saving_enabled && human_plays()) {
        write_save(capture_game(phase));
    }
}

void forget_saved_game() {
    if (!saving_enabled || !human_plays()) {
        return;
    }
    saved_once = false;
    remove_file(save_path);
}

void save_after_action() {
    if (stop_requested != 0) {
        return;
    }
    if (winner != no_side) {
        forget_saved_game();
        return;
    }
    if (!saving_enabled || !human_plays()) {
        return;
    }
    game_state state = capture_game(phase_passes);
    if (!saved_once || !same_game(state, last_saved)) {
        write_save(state);
    }
}

saved_result read_saved_game(game_state& state, std::string& reason) {
    // A temporary file that reads whole was flushed to the disk before a rename that a power cut
    // kept from happening: it holds the newest game, newer than the save beside it.
    std::string temporary = temporary_path(save_path);
    read_result temporary_result = read_missing;
    std::string temporary_reason;
    if (read_one(temporary, temporary_result, state, temporary_reason)) {
        move_file(temporary, save_path);
        return saved_found;
    }
    // Anything else there is what is left of a write that failed.
    remove_file(temporary);
    read_result result = read_missing;
    if (read_one(save_path, result, state, reason)) {
        return saved_found;
    }
    if (result == read_missing) {
        return saved_none;
    }
    if (!move_file(save_path, refused_save_path)) {
        log_line("The saved game could not be used: %s. It could not be moved to %s: %s.",
                 reason.c_str(), refused_save_path, std::strerror(errno));
        return saved_refused_kept;
    }
    log_line("The saved game could not be used: %s. It was moved to %s.", reason.c_str(),
             refused_save_path);
    return saved_refused;
}

bool choose_saved_game(game_state& state) {
    std::string reason;
    saved_result result = read_saved_game(state, reason);
    if (result == saved_refused || result == saved_refused_kept) {
        show_refused_save(reason, result == saved_refused);
        return false;
    }
    return result == saved_found && ask_to_continue(state);
}
