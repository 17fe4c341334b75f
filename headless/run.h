// A headless run of the game: SDL's dummy drivers, a fresh directory holding Data/, and the
// headless sources in place of the program's (the virtual clock and its sleep, scripted events,
// a fixed seed, every draw counted). The tests' harness, the soak, corvanth-replay and the
// benchmarks all start the game this way.
#pragma once

#include <string>

#include "platform/sources.h"

// How a run is set up. Every switch a run can turn is here, with the value most runs want;
// a run names only what it changes.
struct headless_options {
    // Seeds the game's draws.
    unsigned seed = 1;
    // The Data/ the run's directory links to (the source tree's by default); empty for a
    // directory without it.
    std::string data = std::string(CORVANTH_SOURCE_DIR) + "/Data";
    // The name of the run's temporary directory begins with this.
    std::string directory_prefix = "corvanth-test";
    // The dummy drivers even where the environment names others, for a tool that must never
    // open a window; otherwise they are used where the environment names none.
    bool force_dummy_drivers = false;
    // Saves the game as the programs do (savegame.txt in the run's directory); off, so that a
    // run leaves nothing behind unless it is about saving.
    bool saving = false;
    // The folder games are recorded into (flow/record.h); empty records nothing, the default.
    std::string recordings;
};

// The virtual clock and its sleep, the script's events, counted draws from the fixed seed.
extern const source_table headless_sources;

// Installs headless_sources afresh: the clock at 0, the script empty and no poll done, the seed
// given, no draw counted, no stop asked for, and no saving.
void use_headless_sources(unsigned seed);
// SDL's dummy video and audio drivers (unless the environment names others and force is false);
// in WebAssembly, which has no threads for the dummy audio driver, the browser's audio driver.
void use_headless_drivers(bool force = false);
// Makes a fresh temporary directory (under $TMPDIR, else /tmp) that links Data/ as the options
// say, and changes into it. Returns its path, or "" after reporting a failure.
std::string enter_run_directory(const headless_options& options);
// Removes such a directory with the Data/ link and the log the game wrote there.
void remove_run_directory(const std::string& directory);

// Everything but the game's own start-up: the drivers, the run's directory (entered), the
// headless sources, and the state a fresh program starts with (nothing held, the cursor at
// (0, 0), the volume at its start value). Returns the directory.
std::string open_headless_run(const headless_options& options);
// That state alone, in the directory already entered: a process that runs many games one after
// the other (a fuzz target) starts each afresh so.
void reset_headless_run(const headless_options& options);
// open_headless_run with the default options and this seed, then startup_game.
std::string start_headless_game(unsigned seed = 1);
// shutdown_game, the script emptied, no poll hook, and the program's sources back.
void stop_headless_game();
