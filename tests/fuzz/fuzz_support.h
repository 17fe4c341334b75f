// What every fuzz target shares: one headless game started once for the whole process, checks
// that end the run with a message libFuzzer reports as a crash, and the snapshot that tells
// whether a refused input left anything behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/game_text.h"

// Ends the run as a crash, with the input libFuzzer keeps, when a check fails.
#define FUZZ_CHECK(condition, what) fuzz_check((condition), #condition, (what), __FILE__, __LINE__)
void fuzz_check(bool holds, const char* condition, const std::string& what, const char* file,
                int line);

// Starts the game once on the headless core, in a fresh directory that holds Data/ and is
// removed when the process ends; the log goes nowhere (a campaign would fill the disk with it).
// A run past the poll limit, which only a game waiting for input forever reaches, is a crash.
// Returns the directory.
const std::string& fuzz_game_directory();
// The headless state a fresh program starts with, with this seed, before each input.
void fresh_fuzz_run(unsigned seed);

// Everything a reader must leave as it found it when it refuses an input: the whole game, the
// random position, the buttons held and the files in the run's directory.
struct fuzz_snapshot {
    std::string game;
    unsigned seed;
    long draws;
    std::vector<std::string> files;
};
fuzz_snapshot take_snapshot();
// Fails the run, naming what changed, when the snapshot is not the same as before.
void check_unchanged(const fuzz_snapshot& before, const char* reader);

// The text with its last "check" line made right, so that a mutated input also gets past the
// checksum into the fields and the rules behind it; "" when it has no such line.
std::string with_checksum_mended(const std::string& text);

// A reader takes at most this long on the headless core, whatever its input (processor time, so
// that a busy machine does not count; under the sanitizers, which only make it slower).
constexpr double reader_time_limit_ms = 100;
// The processor time now, in milliseconds; and the check that a reader started at that time
// has kept to the limit.
double processor_ms();
void check_reader_time(double started_ms, const char* reader);

// The input as text (libFuzzer's bytes may hold anything, NULs too).
std::string input_text(const std::uint8_t* data, std::size_t size);
