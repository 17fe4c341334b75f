// The saved game's reader: any text decoded and checked against the rules; a refused text
// leaves the game, the random position and the directory as they were, with a short reason; an
// accepted one reads back the same from its own encoding and is put back on the headless core,
// where it stands as read. A mutated text whose checksum is the only fault is tried again with
// the checksum made right, so that the fields and the rules behind it are fuzzed too.
#include <cstdint>

#include "battle/model.h"
#include "flow/turn.h"
#include "platform/random.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A reason is a short line for the player.
constexpr std::size_t reason_limit = 80;

bool decode_checked(const std::string& text, game_state& state) {
    fuzz_snapshot before = take_snapshot();
    std::string reason;
    double started = processor_ms();
    bool read = decode_game(text, state, reason);
    check_reader_time(started, "saved game's reader");
    if (read) {
        return true;
    }
    FUZZ_CHECK(!reason.empty() && reason.size() <= reason_limit &&
                   reason.find('\n') == std::string::npos,
               "the reason \"" + reason + "\"");
    check_unchanged(before, "saved game");
    return false;
}

void put_back(const game_state& state) {
    std::string text = encode_game(state);
    game_state again{};
    std::string reason;
    FUZZ_CHECK(decode_game(text, again, reason), "its own encoding is refused: " + reason);
    FUZZ_CHECK(encode_game(again) == text, "its own encoding reads back otherwise");
    put_back_game(state);
    game_state now = capture_game(state.phase);
    bool same_generator = state.generator == random_generator;
    if (!same_generator) {
        // Another program's generator: seeded afresh, everything else as read.
        now.generator = state.generator;
        now.seed = state.seed;
        now.draws = state.draws;
    }
    FUZZ_CHECK(encode_game(now) == text, "put back, the game is not the one read");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fresh_fuzz_run(1);
    std::string text = input_text(data, size);
    game_state state{};
    if (!decode_checked(text, state)) {
        std::string mended = with_checksum_mended(text);
        if (mended.empty() || mended == text || !decode_checked(mended, state)) {
            return 0;
        }
    }
    put_back(state);
    return 0;
}
