// The figures a player feels: start-up, peak memory, the turn loop's frame, the battlefield
// generation and the computer's turn.
// Every figure is a median over repeated runs with its spread; nothing here fails on speed.
//
//   corvanth-bench [--only startup,memory,frames,generation,computer,saves] [--runs N]
//
// Start-up and memory are measured in child processes, for both flavours whichever flavour this
// program is (the probes lie in this program's directory); everything else in this process, for
// this program's flavour, started by the headless core (headless/) and the game's own
// startup_game, with the drivers named in the environment (dummy unless told otherwise), on the
// game's own set-up of a battle and its own passes and turns.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ai/computer.h"
#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "battle/generate.h"
#include "battle/model.h"
#include "flow/saving.h"
#include "flow/turn.h"
#include "battle/game_text.h"
#include "platform/files.h"
#include "platform/library_rand.h"
#include "platform/random.h"
#include "battle/view.h"
#include "bench/support.h"
#include "headless/clock.h"
#include "headless/draws.h"
#include "headless/run.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

const char* flavour_name = handheld_build ? "handheld" : "desktop";

int run_count = 21;

// --- child processes ---------------------------------------------------------------------------

struct child_result {
    bool ok;
    int64_t started_ns; // taken by the parent right before fork
    int64_t exited_ns;  // taken by the parent right after the child was reaped
    long peak_rss_kib;  // ru_maxrss of the child
    double cpu_ms;      // user + system time of the child, all its threads
    std::vector<std::pair<std::string, int64_t>> values;
};

int64_t value_of(const child_result& result, const char* name, int64_t otherwise = -1) {
    for (const auto& entry : result.values) {
        if (entry.first == name) {
            return entry.second;
        }
    }
    return otherwise;
}

std::string probe_directory;
std::string probe_path;

// fork + exec of the probe in its directory with the dummy drivers; its stdout comes back
// through a pipe, its peak memory through wait4.
child_result run_probe(const std::vector<std::string>& arguments) {
    child_result result{};
    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
        return result;
    }
    std::fflush(stdout);
    result.started_ns = monotonic_ns();
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (chdir(probe_directory.c_str()) != 0) {
            _exit(126);
        }
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(probe_path.c_str()));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(probe_path.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    result.exited_ns = monotonic_ns();
    result.peak_rss_kib = usage.ru_maxrss;
    result.cpu_ms = (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;

    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        std::size_t space = line.find(' ');
        if (space != std::string::npos) {
            result.values.emplace_back(line.substr(0, space),
                                       std::strtoll(line.c_str() + space + 1, nullptr, 10));
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return result;
}

double ms_between(int64_t from, int64_t to) {
    return static_cast<double>(to - from) / 1e6;
}

// The two flavours' probes lie side by side; their runs alternate, so that a machine that gets
// busier or quieter meanwhile shifts both flavours alike.
constexpr const char* probe_names[2] = {"corvanth-startup-probe",
                                        "corvanth-startup-probe-handheld"};
constexpr const char* flavour_names[2] = {"desktop", "handheld"};

struct startup_samples {
    std::vector<double> to_title, to_main, main_to_title, leaving, peak, cpu;
    std::vector<double> startup_game_ms;
    std::vector<double> font, pictures, sounds, tunes, total;
    int not_visible = 0;
    int failed = 0;
};

void take_title_run(startup_samples& samples) {
    child_result result = run_probe({"title"});
    int64_t title = value_of(result, "title_ns");
    if (!result.ok || title < 0) {
        ++samples.failed;
        return;
    }
    if (value_of(result, "title_visible") != 1) {
        ++samples.not_visible;
    }
    samples.to_title.push_back(ms_between(result.started_ns, title));
    samples.to_main.push_back(ms_between(result.started_ns, value_of(result, "main_ns")));
    samples.main_to_title.push_back(ms_between(value_of(result, "main_ns"), title));
    samples.leaving.push_back(ms_between(title, result.exited_ns));
    samples.peak.push_back(static_cast<double>(result.peak_rss_kib) / 1024.0);
    samples.cpu.push_back(result.cpu_ms);
}

void take_startup_game_run(startup_samples& samples) {
    child_result result = run_probe({"startup"});
    int64_t done = value_of(result, "startup_done_ns");
    if (!result.ok || done < 0) {
        ++samples.failed;
        return;
    }
    samples.startup_game_ms.push_back(ms_between(value_of(result, "main_ns"), done));
}

void take_load_run(startup_samples& samples) {
    child_result result = run_probe({"load"});
    if (!result.ok || value_of(result, "loaded") != 1) {
        ++samples.failed;
        return;
    }
    double font = static_cast<double>(value_of(result, "font_ns")) / 1e6;
    double pictures = static_cast<double>(value_of(result, "pictures_ns")) / 1e6;
    double sounds = static_cast<double>(value_of(result, "sounds_ns")) / 1e6;
    double tunes = static_cast<double>(value_of(result, "tunes_ns")) / 1e6;
    samples.font.push_back(font);
    samples.pictures.push_back(pictures);
    samples.sounds.push_back(sounds);
    samples.tunes.push_back(tunes);
    samples.total.push_back(font + pictures + sounds + tunes);
}

void print_startup(const char* flavour, const startup_samples& samples) {
    print_heading(std::string("Start-up, ") + flavour +
                  " flavour (fork + exec of the probe, dummy drivers, Data/ in the page cache)");
    print_figure("process start -> first title frame", summarise(samples.to_title), "ms");
    print_figure("  of which process start -> main", summarise(samples.to_main), "ms",
                 "fork, exec, dynamic linking");
    print_figure("  of which main -> first title frame", summarise(samples.main_to_title), "ms");
    print_figure("startup_game alone", summarise(samples.startup_game_ms), "ms", "separate runs");
    print_figure("loading Data/ (the 21 files)", summarise(samples.total), "ms", "separate runs");
    print_figure("  font (TTF_OpenFont)", summarise(samples.font), "ms");
    print_figure("  8 pictures (IMG_Load + convert + key)", summarise(samples.pictures), "ms");
    print_figure("  8 sounds (Mix_LoadWAV_RW)", summarise(samples.sounds), "ms");
    print_figure("  4 tunes (Mix_LoadMUS)", summarise(samples.tunes), "ms");
    print_figure("first title frame -> process exit", summarise(samples.leaving), "ms",
                 "Escape, shut-down, exit");
    print_figure("processor time of that whole run", summarise(samples.cpu), "ms",
                 "user + system, all threads");
    print_figure("peak memory, start-up + title + shut-down", summarise(samples.peak), "MiB",
                 "ru_maxrss");
    if (samples.not_visible != 0) {
        print_note(std::to_string(samples.not_visible) +
                   " runs did not show the title page at the first poll");
    }
    if (samples.failed != 0) {
        print_note(std::to_string(samples.failed) + " probe runs failed and are not counted");
    }
}

void use_probe(int flavour) {
    probe_path = executable_directory() + "/" + probe_names[flavour];
}

void measure_startup() {
    startup_samples samples[2];
    // One run of each first, not counted: it brings the programs, the libraries and Data/ into
    // the page cache, so every counted run starts from the same warm cache.
    for (int flavour = 0; flavour < 2; ++flavour) {
        use_probe(flavour);
        run_probe({"title"});
    }
    for (int run = 0; run < run_count; ++run) {
        for (int flavour = 0; flavour < 2; ++flavour) {
            use_probe(flavour);
            take_title_run(samples[flavour]);
            take_startup_game_run(samples[flavour]);
            take_load_run(samples[flavour]);
        }
    }
    for (int flavour = 0; flavour < 2; ++flavour) {
        print_startup(flavour_names[flavour], samples[flavour]);
    }
}

void measure_game_memory() {
    const int games = 7;
    for (int flavour = 0; flavour < 2; ++flavour) {
        use_probe(flavour);
        print_heading(std::string("Peak memory through a whole computer-against-computer game, ") +
                      flavour_names[flavour] + " flavour");
        std::vector<double> peak;
        std::vector<double> turns;
        int unfinished = 0;
        int dark_won = 0;
        int failed = 0;
        for (int seed = 1; seed <= games; ++seed) {
            child_result result = run_probe({"game", std::to_string(seed)});
            if (!result.ok || value_of(result, "both_computer") != 1) {
                ++failed;
                continue;
            }
            if (value_of(result, "winner") == -1) {
                ++unfinished;
            }
            if (value_of(result, "winner") == side_dark) {
                ++dark_won;
            }
            peak.push_back(static_cast<double>(result.peak_rss_kib) / 1024.0);
            turns.push_back(static_cast<double>(value_of(result, "turns")));
        }
        print_figure("peak memory (ru_maxrss of the child)", summarise(peak), "MiB",
                     "one game per seed 1.." + std::to_string(games));
        print_figure("  turns those games lasted", summarise(turns), "");
        print_note("the Dark won " + std::to_string(dark_won) + " of those games");
        if (unfinished != 0) {
            print_note(std::to_string(unfinished) + " games were ended by the turn limit");
        }
        if (failed != 0) {
            print_note(std::to_string(failed) + " game runs failed and are not counted");
        }
    }
}

// --- in this process ---------------------------------------------------------------------------

// The frames are timed on the program's own clock and event queue (under x11, SDL_PollEvent
// reads the X connection); the draws keep the headless fixed seed.
void use_real_input() {
    source_table real_input = program_sources;
    real_input.draws = headless_sources.draws;
    real_input.seed = headless_sources.seed;
    install_sources(real_input);
}

// A human's game as run_game sets it up (set_up_game: a new battlefield, the cursor in the
// middle, nothing selected, the Dark to move, the board drawn), with its units to move counted
// and the board presented, as the turn's banner leaves it.
void set_up_board() {
    player_is_cpu[0] = 0;
    player_is_cpu[1] = 0;
    set_up_game();
    units_to_move = count_side_units();
    present_frame();
}

// A pass of the turn loop on a human's turn when nothing happens: the cursor stays, no button.
void idle_pass() {
    play_pass();
}

void board_only() {
    draw_board();
}
void present_only() {
    present_frame();
}
void bare_flip() {
    SDL_Flip(screen_surface);
}

void generation_only() {
    clear_board();
    generate_battlefield();
}

void print_per_iteration(const char* name, const timed_loop& loop, const std::string& note = "") {
    std::vector<double> us;
    for (double ns : loop.per_iteration_ns) {
        us.push_back(ns / 1000.0);
    }
    print_figure(name, summarise(us), "us",
                 std::to_string(loop.iterations) + " per run" + (note.empty() ? "" : "; " + note));
}

void measure_frames() {
    char driver[32] = "?";
    SDL_VideoDriverName(driver, sizeof driver);
    print_heading(std::string("Frames, ") + flavour_name + " flavour, SDL video driver \"" +
                  driver + "\"");
    set_up_board();
    std::vector<timed_loop> loops =
        time_loops_interleaved({idle_pass, board_only, present_only, bare_flip}, run_count);
    const timed_loop& pass = loops[0];
    const timed_loop& board = loops[1];
    const timed_loop& present = loops[2];
    const timed_loop& flip = loops[3];
    print_per_iteration("one idle pass (poll, status line, present)", pass);
    print_per_iteration("one draw_board", board);
    print_per_iteration("one present_frame", present);
    print_per_iteration("one bare SDL_Flip of the 320x240x16 screen", flip);
    summary pass_summary = summarise(pass.per_iteration_ns);
    summary flip_summary = summarise(flip.per_iteration_ns);
    char ratio[160];
    std::snprintf(ratio, sizeof ratio,
                  "idle pass / bare flip = %.1f (medians); passes per second at the median: %.0f",
                  pass_summary.median / flip_summary.median, 1e9 / pass_summary.median);
    print_note(ratio);
}

// --- the window's scale (desktop flavour) -------------------------------------------------------

// Every frame differs from the one before in one pixel, so that each present scales and flips.
void changed_present() {
    static Uint32 shade = 0;
    shade ^= 0xFFFF;
    write_pixel(back_buffer, 160, 120, shade);
    present_frame();
}

// The game restarted with its window at each scale, the board of a human's turn on it: what a
// present costs when the frame changed (the scaling and the flip) and when it did not (the
// comparison with the frame last presented).
void measure_window_scales() {
    if (handheld_build) {
        return;
    }
    char driver[32] = "?";
    SDL_VideoDriverName(driver, sizeof driver);
    print_heading(
        std::string("Presenting at the window's scales, desktop flavour, SDL video driver \"") +
        driver + "\"");
    int kept_scale = requested_scale;
    for (int scale : {1, 2, 3}) {
        shutdown_game();
        requested_scale = scale;
        startup_game();
        set_up_board();
        std::vector<timed_loop> loops =
            time_loops_interleaved({changed_present, present_only, bare_flip}, run_count);
        std::string at = " at scale " + std::to_string(scale);
        print_per_iteration(("present_frame, a changed frame" + at).c_str(), loops[0]);
        print_per_iteration(("present_frame, the same frame" + at).c_str(), loops[1]);
        print_per_iteration(("bare SDL_Flip of the window" + at).c_str(), loops[2]);
    }
    shutdown_game();
    requested_scale = kept_scale;
    startup_game();
}

void measure_generation() {
    print_heading(std::string("Battlefield generation, ") + flavour_name + " flavour");
    timed_loop generation = time_loop(generation_only, run_count);
    print_per_iteration("clear_board + generate_battlefield", generation, "rand seeded 1");
}

void measure_computer_turns() {
    print_heading(std::string("Computer turns, pauses taken out (virtual time), ") + flavour_name +
                  " flavour");
    // Virtual time for the computer: every read of the clock jumps a second, so each of its
    // pauses ends at its first check, without a single poll.
    use_headless_sources(1);
    virtual_step = 1000;
    std::vector<double> per_unit_us;
    std::vector<double> per_turn_us;
    long all_units = 0;
    long all_turns = 0;
    const int games = run_count;
    const int side_turn_limit = 1000;
    for (int game = 1; game <= games; ++game) {
        reseed(static_cast<unsigned>(game));
        set_up_board();
        player_is_cpu[0] = 1;
        player_is_cpu[1] = 1;
        clear_input();
        int64_t spent = 0;
        long units = 0;
        int side_turns = 0;
        while (winner == -1 && side_turns < side_turn_limit) {
            units_to_move = count_side_units();
            units += units_to_move;
            int64_t start = monotonic_ns();
            computer_turn();
            spent += monotonic_ns() - start;
            ++side_turns;
            pass_turn();
        }
        all_units += units;
        all_turns += side_turns;
        if (units > 0) {
            per_unit_us.push_back(static_cast<double>(spent) / 1000.0 / static_cast<double>(units));
            per_turn_us.push_back(static_cast<double>(spent) / 1000.0 / side_turns);
        }
    }
    use_real_input();
    print_figure("computer_turn per unit", summarise(per_unit_us), "us",
                 "one game per run; units counted at each turn's start");
    print_figure("computer_turn per side turn", summarise(per_turn_us), "us");
    print_note(std::to_string(all_turns) + " side turns and " + std::to_string(all_units) +
               " unit turns over " + std::to_string(games) + " games (seeds 1.." +
               std::to_string(games) + ")");
}

// A saved game in the middle of a human's turn, and the draws its generator had made.
std::string saved_text;

// A save as the game takes one: the state captured, encoded and written atomically (temporary
// file, flushed to the disk, renamed over the last one).
void write_a_save() {
    std::string error;
    if (!write_file_atomically(save_path, encode_game(capture_game(phase_passes)), error)) {
        std::fprintf(stderr, "corvanth-bench: %s\n", error.c_str());
    }
}

// Continuing it as start-up does after (A): read with its bound, checked, put back (the
// generator put at its position), the music started and the board drawn.
void continue_a_save() {
    std::string text;
    game_state state{};
    std::string error;
    if (read_file_bounded(save_path, game_text_limit, text) != read_ok ||
        !decode_game(text, state, error)) {
        std::fprintf(stderr, "corvanth-bench: the save was refused: %s\n", error.c_str());
        return;
    }
    set_up_saved_game(state);
    present_frame();
}

void measure_saves() {
    print_heading(std::string("Saving and continuing, ") + flavour_name + " flavour");
    use_headless_sources(1);
    set_up_board();
    write_a_save();
    timed_loop writes = time_loop(write_a_save, run_count, 10);
    print_per_iteration("a save written (fsync included)", writes);
    std::vector<std::pair<long, const char*>> positions = {
        {random_draws, "draws of one game's set-up"},
        {100000, "about 20 games' draws"},
        {1000000, "about 200 games' draws"},
        {game_draws_limit, "the most a save may hold"},
    };
    // Continuing draws from the C library's rand, as the program does, so that the generator's
    // position is put back the program's way.
    source_table program_draws = installed_sources;
    program_draws.draws = library_rand;
    install_sources(program_draws);
    for (const auto& position : positions) {
        restore_random(1, position.first);
        write_a_save();
        long iterations = position.first >= game_draws_limit ? 1 : 0;
        int runs = position.first >= game_draws_limit ? 3 : run_count;
        timed_loop continues = time_loop(continue_a_save, runs, iterations, 50.0);
        print_per_iteration(
            ("a save continued at " + std::to_string(position.first) + " draws").c_str(), continues,
            position.second);
    }
    remove_file(save_path);
    use_real_input();
}

} // namespace

// Which groups of figures to measure; all of them unless --only names some.
struct sections {
    bool startup = true;
    bool memory = true;
    bool frames = true;
    bool generation = true;
    bool computer = true;
    bool saves = true;
};

bool choose_only(sections& chosen, const char* names) {
    chosen = sections{false, false, false, false, false, false};
    std::string list = std::string(names) + ",";
    std::size_t start = 0;
    for (std::size_t comma; (comma = list.find(',', start)) != std::string::npos;
         start = comma + 1) {
        std::string name = list.substr(start, comma - start);
        if (name == "startup") {
            chosen.startup = true;
        } else if (name == "memory") {
            chosen.memory = true;
        } else if (name == "frames") {
            chosen.frames = true;
        } else if (name == "generation") {
            chosen.generation = true;
        } else if (name == "computer") {
            chosen.computer = true;
        } else if (name == "saves") {
            chosen.saves = true;
        } else {
            return false;
        }
    }
    return true;
}

int main(int argc, char** argv) {
    sections chosen;
    for (int i = 1; i < argc; ++i) {
        bool ok = true;
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            ok = choose_only(chosen, argv[++i]);
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            run_count = std::max(3, std::atoi(argv[++i]));
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(
                stderr,
                "usage: %s [--only startup,memory,frames,generation,computer,saves] [--runs N]\n",
                argv[0]);
            return 2;
        }
    }
    headless_options options;
    options.directory_prefix = "corvanth-bench";
    probe_directory = enter_run_directory(options);
    if (probe_directory.empty()) {
        return 1;
    }

    if (chosen.startup) {
        measure_startup();
    }
    if (chosen.memory) {
        measure_game_memory();
    }
    if (!chosen.frames && !chosen.generation && !chosen.computer && !chosen.saves) {
        remove_run_directory(probe_directory);
        return 0;
    }

    // The rest runs in this process, on the game's own start-up, in the same fresh directory.
    use_headless_drivers();
    use_headless_sources(options.seed);
    use_real_input();
    startup_game();
    if (chosen.frames) {
        measure_frames();
        measure_window_scales();
    }
    if (chosen.generation) {
        measure_generation();
    }
    if (chosen.computer) {
        measure_computer_turns();
    }
    if (chosen.saves) {
        measure_saves();
    }
    shutdown_game();
    remove_run_directory(probe_directory);
    return 0;
}
