#include "flow/record.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "battle/game_text.h"
#include "battle/model.h"
#include "flow/watch.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/sources.h"
#include "platform/stop.h"

std::string recordings_folder;
recording_clock_fn recording_clock = current_ticks;
wall_clock_fn recording_wall_clock = [] { return std::time(nullptr); };
bool watching_recording = false;

namespace {

// The recording being written: the file of a game in progress, the text not written yet (it
// goes out at every turn start), and where the input stands.
struct recorder {
    bool on = false;
    std::FILE* file = nullptr;
    std::string folder;
    std::string path;
    std::time_t started = 0;
    std::string pending;
    std::string poll_events;
    long polls = 0;
    long last_group_poll = 0;
    Uint32 last_group_ms = 0;
    long start_draws = 0;
    source_table outer{};
};

recorder rec;

// The keys and buttons that move the game; the volume and full screen are the viewer's own.
bool recorded_key(SDLKey key) {
    switch (key) {
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_LEFT:
    case SDLK_RIGHT:
    case SDLK_ESCAPE:
    case SDLK_TAB:
    case SDLK_x:
    case SDLK_z:
        return true;
    default:
        return false;
    }
}

bool recorded_button(int button) {
    return button != button_volume_up && button != button_volume_down;
}

void note_event(const SDL_Event& event) {
    char text[24];
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (!recorded_key(event.key.keysym.sym)) {
            return;
        }
        std::snprintf(text, sizeof text, " k%d%c", static_cast<int>(event.key.keysym.sym),
                      event.type == SDL_KEYDOWN ? '+' : '-');
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (!recorded_button(event.jbutton.button)) {
            return;
        }
        std::snprintf(text, sizeof text, " b%d%c", static_cast<int>(event.jbutton.button),
                      event.type == SDL_JOYBUTTONDOWN ? '+' : '-');
        break;
    default:
        return;
    }
    rec.poll_events += text;
}

// One poll's events on one line: the polls and the milliseconds since the last such line.
void end_poll() {
    if (!rec.poll_events.empty()) {
        Uint32 now = recording_clock();
        char head[48];
        std::snprintf(head, sizeof head, "E %ld %lu", rec.polls - rec.last_group_poll,
                      static_cast<unsigned long>(now - rec.last_group_ms));
        rec.pending += head;
        rec.pending += rec.poll_events;
        rec.pending += '\n';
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
    note_event(*event);
    return got;
}

void note_pause(long polls) {
    char line[32];
    std::snprintf(line, sizeof line, "P %ld\n", polls);
    rec.pending += line;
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

bool is_directory(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool make_folder(const std::string& folder) {
#if defined(_WIN32)
    int made = mkdir(folder.c_str());
#else
    int made = mkdir(folder.c_str(), 0777);
#endif
    return made == 0 || is_directory(folder);
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The end of the name of a game still being played.
std::string playing_end() {
    return std::string("_") + recording_playing + recording_suffix;
}

// A game left "playing" by a program that never got to its end was cut short.
void mark_cut_short(const std::string& folder) {
    std::string playing = playing_end();
    for (const std::string& name : recordings_in(folder)) {
        if (ends_with(name, playing)) {
            std::string cut = name.substr(0, name.size() - playing.size()) + "_" +
                              recording_cut_short + recording_suffix;
            move_file(folder + "/" + name, folder + "/" + cut);
        }
    }
}

// The length of a name's date and time, "YYYY-MM-DD_HH-MM-SS".
constexpr std::size_t name_time_length = 19;

// A name not taken yet: a game started within the same second as another is named a second
// later, so that the names stay in the order the games were played.
std::string free_path(const std::string& folder, std::time_t& started, const char* how) {
    std::vector<std::string> names = recordings_in(folder);
    for (;;) {
        std::string name = recording_name(started, how);
        bool taken = std::any_of(names.begin(), names.end(), [&name](const std::string& other) {
            return other.compare(0, name_time_length, name, 0, name_time_length) == 0;
        });
        std::string path = folder + "/" + name;
        if (!taken && !file_exists(path)) {
            return path;
        }
        ++started;
    }
}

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
    mark_cut_short(recordings_folder);
    rec = recorder{};
    rec.folder = recordings_folder;
    rec.started = recording_wall_clock();
    rec.path = free_path(rec.folder, rec.started, recording_playing);
    rec.file = std::fopen(rec.path.c_str(), "wb");
    if (rec.file == nullptr) {
        log_line("Cannot record into %s: %s", rec.path.c_str(), std::strerror(errno));
        return;
    }
    rec.on = true;
    rec.start_draws = random_draws;
    std::string game = encode_game(capture_game(phase));
    long game_lines = static_cast<long>(std::count(game.begin(), game.end(), '\n'));
    char head[256];
    std::snprintf(head, sizeof head,
                  "%s %d\nprogram %s\ngenerator %s\ninput %d %d %d %d\ngame %ld\n", recording_magic,
                  recording_format, game_version, random_generator, action_button, quit_requested,
                  shoulder_l_held, shoulder_r_held, game_lines);
    rec.pending = head + game;
    rec.last_group_ms = recording_clock();
    write_pending();
    rec.outer = installed_sources;
    source_table recording = rec.outer;
    recording.events = recording_events;
    install_sources(recording);
    pause_ended = note_pause;
}

void finish_recording() {
    install_sources(rec.outer);
    pause_ended = nullptr;
    char line[64];
    std::snprintf(line, sizeof line, "END %s %ld\n", how_it_ended(), rec.polls);
    rec.pending += line;
    write_pending();
    std::fclose(rec.file);
    rec.file = nullptr;
    rec.on = false;
    std::string done = rec.folder + "/" + recording_name(rec.started, how_it_ended());
    if (!move_file(rec.path, done)) {
        log_line("Cannot name the recording %s: %s", done.c_str(), std::strerror(errno));
    }
    rotate_recordings(rec.folder);
}

} // namespace

unsigned long board_checksum() {
    // FNV-1a over every square's unit record and terrain, column by column.
    unsigned long hash = 2166136261UL;
    auto mix = [&hash](long value) {
        for (int i = 0; i < 4; ++i) {
            hash ^= static_cast<unsigned long>((value >> (8 * i)) & 0xff);
            hash = (hash * 16777619UL) & 0xffffffffUL;
        }
    };
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            const cell& square = board[col][row];
            mix(square.attack);
            mix(square.defence);
            mix(square.moves_left);
            mix(square.attack_range);
            mix(square.unit_type);
            mix(terrain_at(col, row));
        }
    }
    return hash;
}

checkpoint checkpoint_now(long draws_at_start, long polls) {
    return {turn_number, current_player, random_draws - draws_at_start, board_checksum(), polls};
}

void recording_game_begins(int phase) {
    if (watching_recording || recordings_folder.empty()) {
        return;
    }
    start_recording(phase);
}

void recording_turn_starts() {
    if (watching_recording) {
        watch_turn_starts();
        return;
    }
    if (!rec.on) {
        return;
    }
    checkpoint now = checkpoint_now(rec.start_draws, rec.polls);
    char line[128];
    std::snprintf(line, sizeof line, "C %d %d %ld %lu %ld\n", now.turn, now.side, now.draws,
                  now.checksum, now.polls);
    rec.pending += line;
    // Everything up to this turn's start is safe in the file, whatever happens next.
    write_pending();
}

void recording_victory_shows() {
    if (watching_recording) {
        watch_victory_shows();
        return;
    }
    if (rec.on) {
        rec.pending += "V " + std::to_string(rec.polls) + "\n";
    }
}

void recording_game_ends() {
    if (rec.on) {
        finish_recording();
    }
}

std::string recording_name(std::time_t started, const char* how) {
    std::tm parts{};
#if defined(_WIN32)
    localtime_s(&parts, &started);
#else
    localtime_r(&started, &parts);
#endif
    char name[96];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d-%02d-%02d_%s%s", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, how,
                  recording_suffix);
    return name;
}

std::vector<std::string> recordings_in(const std::string& folder) {
    std::vector<std::string> names;
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return names;
    }
    while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        // Only names the recorder gives: they begin with the year's digits.
        if (ends_with(name, recording_suffix) && !name.empty() && name[0] >= '0' &&
            name[0] <= '9') {
            names.push_back(name);
        }
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

void rotate_recordings(const std::string& folder) {
    std::vector<std::string> names = recordings_in(folder);
    std::string playing = playing_end();
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) { return ends_with(name, playing); }),
                names.end());
    for (std::size_t i = 0; i + recordings_kept < names.size(); ++i) {
        remove_file(folder + "/" + names[i]);
    }
}
