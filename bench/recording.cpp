// What recording costs and what watching takes: the size of a recording per game, the cost of
// recording per poll beside a whole idle pass of the turn loop, and the time from asking to
// watch a recording to its first frame. Printed, never compared with a limit.
#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/startup.h"
#include "battle/game_text.h"
#include "battle/model.h"
#include "bench/support.h"
#include "flow/record.h"
#include "flow/recording.h"
#include "flow/turn.h"
#include "flow/watch.h"
#include "headless/clock.h"
#include "headless/run.h"
#include "headless/script.h"
#include "platform/input.h"

namespace {

// Seeds run from 1 to this count. Being odd, it makes the median a real sample: with 21 sorted
// values, summarise reads position 0.5 * 20 = 10 with nothing to interpolate, and the quartiles
// fall on 5 and 15.
constexpr int games = 21;

// Poll hook for run_game. Both sides are the computer's, so the only key the game gets from here
// is this tap once there is a winner; waiting for an empty script keeps taps from piling up on
// later polls.
void dismiss_victory() {
    if (winner != no_side && script_empty()) {
        script_tap_key(SDLK_z, 1, 1);
    }
}

// Gives -1 when stat fails, which would enter the samples as it stands.
long file_size(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

void poll_once() {
    poll_input();
}

void idle_pass() {
    play_pass();
}

// Zero means no poll has been seen yet, so it must be reset before each watch.
int64_t first_frame_at = 0;
// The first poll stands for the first frame. Later polls leave the stamp alone and queue no second
// Escape.
void note_first_frame() {
    if (first_frame_at == 0) {
        first_frame_at = monotonic_ns();
        script_key(SDLK_ESCAPE, true);
    }
}

} // namespace

int main() {
    std::string folder;
    std::vector<double> sizes;
    std::vector<double> turns;
    std::string last_file;
    for (int seed = 1; seed <= games; ++seed) {
        headless_options options;
        options.seed = static_cast<unsigned>(seed);
        options.directory_prefix = "corvanth-bench";
        std::string directory = open_headless_run(options);
        folder = directory + "/recordings";
        // Set before the game runs, because this folder is where its recording is looked for
        // afterwards.
        recordings_folder = folder;
        startup_game();
        player_is_cpu[0] = 1;
        player_is_cpu[1] = 1;
        poll_hook = dismiss_victory;
        run_game();
        poll_hook = nullptr;
        std::vector<std::string> names = recordings_in(folder);
        std::string file = folder + "/" + names.back();
        sizes.push_back(static_cast<double>(file_size(file)));
        turns.push_back(turn_number);
        // Only the last seed's run does the watching and poll timing, while its game is still
        // started and its file still exists.
        if (seed == games) {
            // Watched below, then everything removed.
            last_file = file;
            std::vector<double> to_first_frame;
            for (int run = 0; run < 21; ++run) {
                // Drops events left from the game or the previous watch, so that a stale Escape
                // cannot reach this one.
                clear_script();
                first_frame_at = 0;
                poll_hook = note_first_frame;
                int64_t asked = monotonic_ns();
                watch_recording(file);
                poll_hook = nullptr;
                to_first_frame.push_back(static_cast<double>(first_frame_at - asked) / 1e6);
            }
            print_heading("Recordings: computer games of seeds 1.." + std::to_string(games) +
                          ", desktop flavour, SDL video driver \"dummy\"");
            print_figure("bytes per game", summarise(sizes), "B",
                         "turns " + std::to_string(static_cast<int>(summarise(turns).median)) +
                             " (median)");
            print_figure("asking to watch to its first frame", summarise(to_first_frame), "ms",
                         "read, checked, state put back");

            // The cost per poll: poll_input with an empty queue, without and with the
            // recording's event source, and one idle pass of a human's turn for scale.
            player_is_cpu[0] = 0;
            player_is_cpu[1] = 0;
            recordings_folder.clear();
            set_up_game();
            // Counted after set_up_game, so that it reflects the new game's units.
            units_to_move = count_side_units();
            // Results keep the order of the bodies: index 0 is poll_once, index 1 idle_pass.
            std::vector<timed_loop> bare = time_loops_interleaved({poll_once, idle_pass}, 21);
            // The folder was emptied for the bare timing and has to be back before recording
            // begins.
            recordings_folder = folder;
            recording_game_begins(phase_passes);
            std::vector<timed_loop> recorded = time_loops_interleaved({poll_once, idle_pass}, 21);
            recording_game_ends();
            summary poll_bare = summarise(bare[0].per_iteration_ns);
            summary poll_recorded = summarise(recorded[0].per_iteration_ns);
            summary pass_recorded = summarise(recorded[1].per_iteration_ns);
            print_figure("poll_input, not recorded", poll_bare, "ns");
            print_figure("poll_input, recorded", poll_recorded, "ns");
            print_figure("idle pass of a human's turn, recorded", pass_recorded, "ns");
            // A difference of medians, so noise can make it negative. With 100 ns bare, 130 ns
            // recorded and a 60000 ns pass, the note says 30.0 ns and 0.050 %.
            double cost = poll_recorded.median - poll_bare.median;
            char line[160];
            std::snprintf(line, sizeof line,
                          "recording costs %.1f ns a poll (medians), %.3f %% of an idle pass", cost,
                          100.0 * cost / pass_recorded.median);
            print_note(line);
        }
        stop_headless_game();
        // Listed afresh, so files added since the game are removed too; rmdir below only succeeds
        // on an empty folder.
        for (const std::string& name : recordings_in(folder)) {
            std::remove((folder + "/" + name).c_str());
        }
        rmdir(folder.c_str());
        remove_run_directory(directory);
    }
    return 0;
}
