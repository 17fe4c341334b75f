#include "headless/run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "app/startup.h"
#include "flow/record.h"
#include "flow/recording.h"
#include "flow/saving.h"
#include "headless/clock.h"
#include "headless/draws.h"
#include "headless/report.h"
#include "headless/script.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/stop.h"
#include "resources/sound.h"

constexpr source_table headless_sources = {scripted_events, virtual_ticks, virtual_sleep,
                                           counted_draw, fixed_seed};

void use_headless_sources(unsigned seed) {
    reset_virtual_clock();
    reset_script();
    reset_draws();
    stop_requested = 0;
    saving_enabled = false;
    headless_seed = seed;
    install_sources(headless_sources);
}

namespace {

#if defined(__EMSCRIPTEN__)
// SDL's dummy sound driver plays from a thread of its own, and WebAssembly here has no threads:
// the browser's driver, which Web Audio calls back, is the one that opens (under node, Web
// Audio's silent stand-in of web/node-library.js, which never asks for a sound).
constexpr const char* headless_audio_driver = "emscripten";
#else
constexpr const char* headless_audio_driver = "dummy";
#endif

} // namespace

void use_headless_drivers(bool force) {
    setenv("SDL_VIDEODRIVER", "dummy", force ? 1 : 0);
    setenv("SDL_AUDIODRIVER", headless_audio_driver, force ? 1 : 0);
}

std::string enter_run_directory(const headless_options& options) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr ? base : "/tmp") + "/" + options.directory_prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        report_failure("cannot make a directory " + pattern + ": " + std::strerror(errno));
        return "";
    }
    std::string directory(buffer.data());
    if (!options.data.empty() &&
        symlink(options.data.c_str(), (directory + "/Data").c_str()) != 0) {
        report_failure("cannot link " + options.data + " into " + directory + ": " +
                       std::strerror(errno));
    }
    if (chdir(directory.c_str()) != 0) {
        report_failure("cannot enter " + directory + ": " + std::strerror(errno));
    }
    return directory;
}

void remove_run_directory(const std::string& directory) {
    if (directory.empty()) {
        return;
    }
    std::remove((directory + "/logfile.txt").c_str());
    for (const char* name : {save_path, refused_save_path}) {
        std::remove((directory + "/" + name).c_str());
        std::remove((directory + "/" + name + ".tmp").c_str());
    }
    std::remove((directory + "/Data").c_str());
    rmdir(directory.c_str());
}

std::string open_headless_run(const headless_options& options) {
    use_headless_drivers(options.force_dummy_drivers);
    std::string directory = enter_run_directory(options);
    reset_headless_run(options);
    return directory;
}

void reset_headless_run(const headless_options& options) {
    use_headless_sources(options.seed);
    saving_enabled = options.saving;
    // The log goes to the run's directory, where remove_run_directory takes it away; a replay
    // prints its text on standard output, which must not carry the log.
    log_to_stdout = false;
    // Each run in a process starts as a fresh program would, whatever the run before it left.
    clear_input();
    cursor_col = 0;
    cursor_row = 0;
    sound_volume = volume_start;
    recordings_folder = options.recordings;
    recording_clock = peek_virtual_ticks;
}

std::string start_headless_game(unsigned seed) {
    headless_options options;
    options.seed = seed;
    std::string directory = open_headless_run(options);
    startup_game();
    return directory;
}

void stop_headless_game() {
    shutdown_game();
    recordings_folder.clear();
    clear_script();
    poll_hook = nullptr;
    install_sources(program_sources);
}
