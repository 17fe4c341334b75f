// The recording's reader and its player: any file read, and when it reads, watched on the
// headless core for a bounded number of polls, after which the viewer leaves (Escape); the
// watch must then end within a few polls. A refused file leaves the game, the random position
// and the directory as they were; a watched one leaves the random position, the players, the
// cursor and the directory as they were, and saves and records nothing. A mutated file whose
// game text fails only its checksum is tried again with that checksum made right, so that the
// player is fuzzed too, not only the reader.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "battle/model.h"
#include "flow/recording.h"
#include "flow/watch.h"
#include "headless/script.h"
#include "platform/checked_text.h"
#include "platform/files.h"
#include "platform/input.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The viewer leaves after this many polls; the watch must end within the next few, once the
// pause under way has made its polls.
constexpr long polls_watched = 1500;
constexpr long polls_to_leave = pause_polls_limit + 50;

long watch_start = 0;

void leave_when_bored() {
    long watched = polls_done - watch_start;
    if (watched == polls_watched) {
        script_key(SDLK_ESCAPE, true);
    }
    FUZZ_CHECK(watched < polls_watched + polls_to_leave, "the viewer pressed Escape and stayed");
}

void watch(const std::string& text) {
    const std::string path = fuzz_game_directory() + "/fuzz.rec";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                   std::fclose(file) == 0,
               "cannot write " + path);
    fuzz_snapshot before = take_snapshot();
    // The reader alone first, against its time limit; then the whole watch reads it again.
    recorded_game read;
    std::string reason;
    double started = processor_ms();
    read_recording(path, read, reason);
    check_reader_time(started, "recording's reader");
    int players[2] = {player_is_cpu[0], player_is_cpu[1]};
    watch_start = polls_done;
    poll_hook = leave_when_bored;
    std::string message = watch_recording(path);
    poll_hook = nullptr;
    clear_script();
    if (polls_done == watch_start) {
        FUZZ_CHECK(!message.empty(), "a recording neither read nor refused");
        check_unchanged(before, "recording");
    } else {
        fuzz_snapshot after = take_snapshot();
        FUZZ_CHECK(after.seed == before.seed && after.draws == before.draws,
                   "watching moved the random position");
        FUZZ_CHECK(after.files == before.files, "watching wrote a file");
        FUZZ_CHECK(players[0] == player_is_cpu[0] && players[1] == player_is_cpu[1],
                   "watching changed the players");
    }
    remove_file(path);
}

// The recording with the checksum of its game's text made right; "" when it has no such text.
// The text is the lines after the fifth, as many as the fifth ("game N") says.
std::string with_game_mended(const std::string& text) {
    line_reader lines = lines_of(text);
    std::string line;
    for (int i = 0; i < 5; ++i) {
        if (!next_line(lines, line)) {
            return "";
        }
    }
    long long count = 0;
    if (line.compare(0, 5, "game ") != 0 || !parse_number(line.substr(5), 1, 64, count)) {
        return "";
    }
    std::size_t begin = lines.position;
    for (long long i = 0; i < count; ++i) {
        if (!next_line(lines, line)) {
            return "";
        }
    }
    std::string game = text.substr(begin, lines.position - begin);
    std::string mended = with_checksum_mended(game);
    if (mended.empty() || mended == game ||
        std::count(mended.begin(), mended.end(), '\n') != count) {
        return "";
    }
    return text.substr(0, begin) + mended + text.substr(lines.position);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fresh_fuzz_run(1);
    std::string text = input_text(data, size);
    watch(text);
    std::string mended = with_game_mended(text);
    if (!mended.empty()) {
        watch(mended);
    }
    return 0;
}
