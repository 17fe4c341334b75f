/*
 * Keeps one headless game alive for the whole process and gives the fuzz targets their checks
 * around it. The first call for the game's directory starts the game, and later calls return the
 * same path. A target resets the run before an input, takes a snapshot, lets a reader work and
 * compares. A failed check prints its reason and aborts, which libFuzzer reports as a crash.
 */
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/startup.h"
#include "headless/report.h"
#include "headless/run.h"
#include "headless/script.h"
#include "platform/checked_text.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"

namespace {

// A game waits on a few hundred polls at most between two inputs of a run; far past that it
// waits forever.
constexpr long fuzz_poll_limit = 1000000;

// Empty until the game is started, so it doubles as the mark that open_game has still to run.
std::string directory;

void crash_on_failure(const std::string& what) {
    std::fprintf(stderr, "fuzz: the headless core failed: %s\n", what.c_str());
    std::abort();
}

void leave_directory() {
    stop_headless_game();
    remove_run_directory(directory);
}

void open_game() {
    headless_options options;
    options.directory_prefix = "corvanth-fuzz";
    options.force_dummy_drivers = true;
    directory = open_headless_run(options);
    if (directory.empty()) {
        std::abort();
    }
    // Set before startup_game, so that a failure during the start aborts too.
    report_failure = crash_on_failure;
    startup_game();
    // The run's lines would pile up over millions of inputs: the log goes nowhere.
    if (logfile != nullptr && std::freopen("/dev/null", "w", logfile) == nullptr) {
        std::abort();
    }
    // Registered once the directory's string exists, so at exit it runs before that string is
    // destroyed.
    std::atexit(leave_directory);
}

} // namespace

void fuzz_check(bool holds, const char* condition, const std::string& what, const char* file,
                int line) {
    if (!holds) {
        std::fprintf(stderr, "%s:%d: fuzz check failed: %s: %s\n", file, line, condition,
                     what.c_str());
        std::abort();
    }
}

// The game starts before the first input, so that every input's coverage is its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_game_directory();
    return 0;
}

const std::string& fuzz_game_directory() {
    if (directory.empty()) {
        open_game();
    }
    return directory;
}

void fresh_fuzz_run(unsigned seed) {
    fuzz_game_directory();
    headless_options options;
    options.seed = seed;
    // The poll limit, the hook and the game are global: without these steps, one input's state
    // would reach the next.
    reset_headless_run(options);
    poll_limit = fuzz_poll_limit;
    poll_hook = nullptr;
    seed_random();
}

fuzz_snapshot take_snapshot() {
    fuzz_snapshot snapshot;
    game_state state = capture_game(phase_passes);
    snapshot.game = encode_game(state) + std::to_string(winner) + " " +
                    std::to_string(action_button) + " " + std::to_string(quit_requested);
    snapshot.seed = random_seed;
    snapshot.draws = random_draws;
    snapshot.files = names_in_folder(directory);
    // A folder's listing has no fixed order; sorted, two lists of the same names compare equal.
    std::sort(snapshot.files.begin(), snapshot.files.end());
    return snapshot;
}

void check_unchanged(const fuzz_snapshot& before, const char* reader) {
    fuzz_snapshot after = take_snapshot();
    std::string what = std::string("a refused ") + reader + " changed ";
    FUZZ_CHECK(after.game == before.game, what + "the game");
    FUZZ_CHECK(after.seed == before.seed && after.draws == before.draws,
               what + "the random position");
    FUZZ_CHECK(after.files == before.files, what + "the files of the directory");
}

std::string with_checksum_mended(const std::string& text) {
    // The last "check " must begin a line. The sum covers the bytes before it, and whatever
    // followed that line is dropped: "a\ncheck 0\nb" becomes "a\n" and a new check line with the
    // sum of "a\n".
    std::size_t last = text.rfind("check ");
    if (last == std::string::npos || (last > 0 && text[last - 1] != '\n')) {
        return "";
    }
    char line[32];
    std::snprintf(line, sizeof line, "check %08" PRIx32 "\n", fnv1a(text.data(), last));
    return text.substr(0, last) + line;
}

double processor_ms() {
    // The division is done in double, so parts of a millisecond are kept: with 1000000 clocks per
    // second, 2500 clocks give 2.5.
    return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void check_reader_time(double started_ms, const char* reader) {
    double taken = processor_ms() - started_ms;
    FUZZ_CHECK(taken <= reader_time_limit_ms,
               std::string("the ") + reader + " took " + std::to_string(taken) + " ms");
}

std::string input_text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}
