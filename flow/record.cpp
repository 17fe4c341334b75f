/*
 * Records a game by standing between it and its event source: each event is passed on unchanged
 * while its button is noted as text. Input is timed by counting polls, a poll being the events
 * read until the source reports none. The text gathers in rec.pending and reaches the file when
 * the recording starts, at turn starts and at the end. Starting wraps the installed sources and
 * the pause callback, and finishing puts both back, so the two must be paired; rec.on tells the
 * hooks whether a recording is under way.
 */
#include "flow/record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "battle/game_text.h"
#include "battle/model.h"
#include "flow/recording.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/places.h"
#include "platform/random.h"
#include "platform/sources.h"
#include "platform/stop.h"

recording_clock_fn recording_clock = current_ticks;
// Wrapped because std::time takes a pointer and so does not fit wall_clock_fn.
wall_clock_fn recording_wall_clock = [] { return std::time(nullptr); };

namespace {

// The recording being written: the file of a game in progress, the text not written yet (it
// goes out at every turn start), and where the input stands.
struct recorder {
    bool on = false;
    std::FILE* file = nullptr;
    std::string folder;
    std::string path;
    long number = 0;
    std::time_t started = 0;
    std::string pending;
    std::string poll_events;
    long polls = 0;
    long last_group_poll = 0;
    Uint32 last_group_ms = 0;
    // The draws made before the recording began; checkpoints hold the difference, so 120 here and
    // 135 at a turn start give 15.
    long start_draws = 0;
    source_table outer{};
    // Whoever heard of the pauses before the recorder (the network game, which streams them).
    pause_ended_fn outer_pause_ended = nullptr;
};

recorder rec;

// One poll's events on one line.
void end_poll() {
    // A poll without kept buttons writes no line but is still counted below. With the start at
    // 1000 ms, three empty polls and then a+ at 1800 ms give "E 3 800 a+"; the next line counts
    // from there.
    if (!rec.poll_events.empty()) {
        Uint32 now = recording_clock();
        rec.pending +=
            events_line(rec.polls - rec.last_group_poll,
                        static_cast<unsigned long>(now - rec.last_group_ms), rec.poll_events);
        rec.poll_events.clear();
        rec.last_group_poll = rec.polls;
        rec.last_group_ms = now;
    }
    ++rec.polls;
}

// The events the game reads, passed on untouched: recording neither pumps nor waits.
int recording_events(SDL_Event* event) {
    int got = rec.outer.events(event);
    if (got == 0) {
        end_poll();
        return 0;
    }
    rec.poll_events += recorded_event(*event);
    return got;
}

void note_pause(long polls) {
    rec.pending += pause_line(polls);
    if (rec.outer_pause_ended != nullptr) {
        rec.outer_pause_ended(polls);
    }
}

void write_pending() {
    if (rec.file == nullptr) {
        return;
    }
    std::fwrite(rec.pending.data(), 1, rec.pending.size(), rec.file);
    std::fflush(rec.file);
    keep_file(rec.path);
    rec.pending.clear();
}

// A requested stop is tested first, so it outranks a winner; with neither, the game was left.
const char* how_it_ended() {
    if (stop_requested != 0) {
        return ended_stopped;
    }
    if (winner == side_dark) {
        return ended_dark_won;
    }
    if (winner == side_light) {
        return ended_light_won;
    }
    return ended_left;
}

void start_recording(int phase) {
    if (!make_folder(recordings_folder)) {
        log_line("Cannot make the recordings folder %s: %s", recordings_folder.c_str(),
                 std::strerror(errno));
        return;
    }
    // Must run before the new file exists, or it would rename that one too: it marks every file
    // still named as being played.
    mark_cut_short(recordings_folder);
    rec = recorder{};
    rec.folder = recordings_folder;
    rec.started = recording_wall_clock();
    rec.number = next_recording_number(rec.folder);
    rec.path = rec.folder + "/" + recording_name(rec.number, rec.started, recording_playing);
    rec.file = open_file(rec.path, "wb");
    if (rec.file == nullptr) {
        log_line("Cannot record into %s: %s", rec.path.c_str(), std::strerror(errno));
        return;
    }
    // Set only once the file is open; after a failure the other hooks see false and do nothing.
    rec.on = true;
    rec.start_draws = random_draws;
    const int input[4] = {action_button, quit_requested, shoulder_l_held, shoulder_r_held};
    rec.pending = recording_head(input, encode_game(capture_game(phase)));
    rec.last_group_ms = recording_clock();
    // The head goes out at once, so the file holds the starting position before any turn.
    write_pending();
    // Only the events entry is replaced in the copy; the other sources stay as they were.
    rec.outer = installed_sources;
    source_table recording = rec.outer;
    recording.events = recording_events;
    install_sources(recording);
    rec.outer_pause_ended = pause_ended;
    pause_ended = note_pause;
}

void finish_recording() {
    install_sources(rec.outer);
    pause_ended = rec.outer_pause_ended;
    rec.pending += end_line(how_it_ended(), rec.polls);
    write_pending();
    // Closed before the rename, since Windows does not normally rename a file that stdio holds
    // open.
    std::fclose(rec.file);
    rec.file = nullptr;
    rec.on = false;
    std::string done = rec.folder + "/" + recording_name(rec.number, rec.started, how_it_ended());
    // If this fails, the file keeps its playing name, and the next recording started in that
    // folder marks it as cut short.
    if (!move_file(rec.path, done)) {
        log_line("Cannot name the recording %s: %s", done.c_str(), std::strerror(errno));
    }
    // Comes after the rename, because rotation skips files named as being played and would not
    // count this one.
    rotate_recordings(rec.folder);
}

void recording_turn_starts() {
    if (!rec.on) {
        return;
    }
    rec.pending += checkpoint_line(checkpoint_now(rec.start_draws, rec.polls));
    // Everything up to this turn's start is safe in the file, whatever happens next.
    write_pending();
}

void recording_victory_shows() {
    if (rec.on) {
        rec.pending += victory_line(rec.polls);
    }
}

} // namespace

const game_hooks recorder_hooks = {recording_game_begins, recording_turn_starts, nullptr,
                                   recording_victory_shows, recording_game_ends};

// An empty folder name turns recording off; rec.on then stays false and the game's end writes
// nothing.
void recording_game_begins(int phase) {
    if (recordings_folder.empty()) {
        return;
    }
    start_recording(phase);
}

void recording_game_ends() {
    if (rec.on) {
        finish_recording();
    }
}
