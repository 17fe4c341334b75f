// A round trip through both writers and both readers, with a game built from the input: its
// first four bytes seed the battlefield, the fifth says which sides the computer plays, and
// every byte after it is a key (an arrow, (A), (B) or the end of the turn) and the polls before
// it. After the keys, Escape leaves the game. Then:
// - at every turn start and after every human action, the game's text reads back as the game,
//   and the save the game just wrote (when a human plays) reads back as the game too, never
//   refused;
// - the recording of the run plays back to every checkpoint and its end.
#include <cstdint>
#include <cstdio>
#include <string>

#include "battle/model.h"
#include "flow/hooks.h"
#include "flow/recording.h"
#include "flow/saving.h"
#include "flow/turn.h"
#include "flow/watch.h"
#include "headless/run.h"
#include "headless/script.h"
#include "platform/files.h"
#include "platform/input.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::size_t head_bytes = 5;
// A short run: a few turns of a person's keys.
constexpr std::size_t keys_limit = 160;
constexpr SDLKey keys[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_z, SDLK_x, SDLK_TAB};
constexpr int key_count = 7;
// Once the keys are done, the computer's turn under way may go on this long before Escape.
constexpr long polls_after_keys = 400;
// Leaving takes a few polls; a game still going this long after Escape does not leave.
constexpr long polls_to_leave = 2000;

long keys_done_at = -1;

void check_text_round_trip(int phase) {
    game_state now = capture_game(phase);
    std::string text = encode_game(now);
    game_state read{};
    std::string reason;
    FUZZ_CHECK(decode_game(text, read, reason), "the game's own text is refused: " + reason);
    FUZZ_CHECK(encode_game(read) == text, "the game's text reads back as another game");
}

// The save the game has just written, when it saves: read back, never refused, the game as it
// stands (the cursor aside).
void check_save(int phase) {
    if (!saving_enabled || (player_is_cpu[0] != 0 && player_is_cpu[1] != 0) || winner != no_side) {
        return;
    }
    game_state saved{};
    std::string reason;
    saved_result result = read_saved_game(saved, reason);
    FUZZ_CHECK(result == saved_found, "the save the game wrote is refused: " + reason);
    FUZZ_CHECK(same_game(saved, capture_game(phase)), "the save is another game");
}

void at_turn_start() {
    check_text_round_trip(phase_banner);
    check_save(phase_banner);
}

void after_action() {
    check_text_round_trip(phase_passes);
    check_save(phase_passes);
}

constexpr game_hooks round_trip_hooks = {nullptr, at_turn_start, after_action, nullptr, nullptr};

// Escape held, and (A) tapped now and then for a banner or a panel that waits for a press.
void leave_after_the_keys() {
    if (keys_done_at < 0 && script_empty()) {
        keys_done_at = polls_done;
    }
    long leaving = keys_done_at < 0 ? -1 : polls_done - keys_done_at - polls_after_keys;
    if (leaving == 0) {
        script_key(SDLK_ESCAPE, true);
    } else if (leaving > 0 && leaving % 20 == 0 && script_empty()) {
        script_tap_key(SDLK_z);
    }
    FUZZ_CHECK(leaving < polls_to_leave, "the game does not leave with Escape");
}

// The viewer presses Escape once the watched game waits on its victory panel.
void leave_at_the_end() {
    if (watch_at_end() && script_empty()) {
        script_key(SDLK_ESCAPE, true);
    }
}

void clear_folder(const std::string& folder) {
    for (const std::string& name : names_in_folder(folder)) {
        remove_file(folder + "/" + name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < head_bytes) {
        return 0;
    }
    unsigned seed = static_cast<unsigned>(data[0]) | static_cast<unsigned>(data[1]) << 8 |
                    static_cast<unsigned>(data[2]) << 16 | static_cast<unsigned>(data[3]) << 24;
    const std::string folder = fuzz_game_directory() + "/recordings";
    FUZZ_CHECK(make_folder(folder), "cannot make " + folder);
    fresh_fuzz_run(seed);
    recordings_folder = folder;
    saving_enabled = true;
    player_is_cpu[0] = data[4] & 1;
    player_is_cpu[1] = (data[4] >> 1) & 1;
    for (std::size_t i = head_bytes; i < size && i < head_bytes + keys_limit; ++i) {
        script_tap_key(keys[data[i] % key_count], 1 + (data[i] / key_count) % 16);
    }
    keys_done_at = -1;
    poll_hook = leave_after_the_keys;
    install_game_hooks(&round_trip_hooks);
    run_game();
    remove_game_hooks(&round_trip_hooks);
    clear_script();
    clear_input();

    std::string recording = latest_recording();
    FUZZ_CHECK(!recording.empty(), "the game was not recorded");
    recordings_folder.clear();
    saving_enabled = false;
    poll_hook = leave_at_the_end;
    std::string message = watch_recording(recording);
    poll_hook = nullptr;
    clear_script();
    FUZZ_CHECK(message.empty(), "its recording does not play back: " + message);

    clear_folder(folder);
    remove_file(fuzz_game_directory() + "/" + save_path);
    return 0;
}
