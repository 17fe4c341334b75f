#include "flow/watch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "battle/game_text.h"
#include "battle/model.h"
#include "flow/record.h"
#include "flow/saving.h"
#include "flow/turn.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/sources.h"
#include "platform/stop.h"
#include "platform/text.h"
#include "platform/window.h"
#include "screens/panel.h"

namespace {

// A saved game's text is a few dozen lines.
constexpr long game_lines_limit = 64;
// Bounds of the numbers in a recording, far beyond any real game.
constexpr long count_limit = 1000000000;

struct event_group {
    long poll;
    long ms;
    std::size_t first;
    std::size_t count;
};

// A recording as read: its start and its streams.
struct recording {
    game_state start{};
    int input[4] = {0, 0, 0, 0};
    std::vector<SDL_Event> events;
    std::vector<event_group> groups;
    std::vector<long> pauses;
    std::vector<checkpoint> checkpoints;
    bool ended = false;
    long victory_polls = -1;
    std::string how;
    long end_polls = 0;
};

// --- Reading -------------------------------------------------------------------------------

// The whole file, if it is not over the size limit; false, with the message, otherwise.
bool read_recording(const std::string& path, std::string& text, std::string& message) {
    switch (read_file_bounded(path, recording_size_limit, text)) {
    case read_ok:
        return true;
    case read_too_large:
        message = "This recording is too large to be one (over 1 MB).";
        return false;
    default:
        message = "Cannot read the recording " + path + ".";
        return false;
    }
}

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos) {
            end = line.size();
        }
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// Decimal digits only, at most longest of them: no sign, no space, nothing a parser would skip.
bool digits_only(const std::string& word, std::size_t longest) {
    return !word.empty() && word.size() <= longest &&
           word.find_first_not_of("0123456789") == std::string::npos;
}

// A whole decimal number from low to high, nothing else.
bool number(const std::string& word, long low, long high, long& value) {
    if (!digits_only(word, 19)) {
        return false;
    }
    long long parsed = std::strtoll(word.c_str(), nullptr, 10);
    if (parsed < low || parsed > high) {
        return false;
    }
    value = static_cast<long>(parsed);
    return true;
}

// A board checksum: 32 bits, more than a long holds on a 32-bit machine (the handheld).
bool checksum_number(const std::string& word, unsigned long& value) {
    if (!digits_only(word, 10)) {
        return false;
    }
    unsigned long long parsed = std::strtoull(word.c_str(), nullptr, 10);
    if (parsed > 0xffffffffULL) {
        return false;
    }
    value = static_cast<unsigned long>(parsed);
    return true;
}

bool numbers(const std::vector<std::string>& words, std::size_t from, long low, long high,
             long* values, std::size_t count) {
    if (words.size() < from + count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!number(words[from + i], low, high, values[i])) {
            return false;
        }
    }
    return true;
}

bool event_from(const std::string& word, SDL_Event& event) {
    if (word.size() < 3 || (word.back() != '+' && word.back() != '-')) {
        return false;
    }
    bool down = word.back() == '+';
    long code = 0;
    if (!number(word.substr(1, word.size() - 2), 0, 511, code)) {
        return false;
    }
    event = SDL_Event{};
    if (word[0] == 'k') {
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.type = event.type;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = static_cast<SDLKey>(code);
        return true;
    }
    if (word[0] == 'b' && code < 32) {
        event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        event.jbutton.type = event.type;
        event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.jbutton.button = static_cast<Uint8>(code);
        return true;
    }
    return false;
}

bool known_end(const std::string& how) {
    for (const char* known : recording_endings) {
        if (how == known) {
            return true;
        }
    }
    return false;
}

// One line of the streams after the header.
bool read_item(const std::vector<std::string>& words, recording& read, long& poll, long& ms) {
    long values[4] = {};
    if (read.ended || words.empty()) {
        return false;
    }
    const std::string& kind = words[0];
    if (kind == "E") {
        if (words.size() < 4 || !number(words[1], 0, count_limit, values[0]) ||
            !number(words[2], 0, count_limit, values[1])) {
            return false;
        }
        // Every line but the first comes at least one poll after the one before.
        if (values[0] == 0 && !read.groups.empty()) {
            return false;
        }
        poll += values[0];
        ms += values[1];
        event_group group{poll, ms, read.events.size(), words.size() - 3};
        for (std::size_t i = 3; i < words.size(); ++i) {
            SDL_Event event;
            if (!event_from(words[i], event)) {
                return false;
            }
            read.events.push_back(event);
        }
        read.groups.push_back(group);
        return poll <= count_limit;
    }
    if (kind == "P") {
        if (words.size() != 2 || !numbers(words, 1, 0, count_limit, values, 1)) {
            return false;
        }
        read.pauses.push_back(values[0]);
        return true;
    }
    if (kind == "C") {
        long polls = 0;
        unsigned long checksum = 0;
        if (words.size() != 6 || !numbers(words, 1, 0, count_limit, values, 3) || values[1] > 1 ||
            !checksum_number(words[4], checksum) || !number(words[5], 0, count_limit, polls)) {
            return false;
        }
        read.checkpoints.push_back(
            {static_cast<int>(values[0]), static_cast<int>(values[1]), values[2], checksum, polls});
        return true;
    }
    if (kind == "V") {
        if (words.size() != 2 || read.victory_polls >= 0 ||
            !number(words[1], 0, count_limit, read.victory_polls)) {
            return false;
        }
        return true;
    }
    if (kind == "END") {
        if (words.size() != 3 || !known_end(words[1]) ||
            !number(words[2], 0, count_limit, read.end_polls)) {
            return false;
        }
        read.ended = true;
        read.how = words[1];
        return true;
    }
    return false;
}

std::string damaged(std::size_t line) {
    return "This recording is damaged (line " + std::to_string(line) +
           "), so it cannot be watched.";
}

// Reads and checks a whole recording; false with the message for the viewer.
bool parse_recording(const std::string& text, recording& read, std::string& message) {
    if (text.empty()) {
        message = "This recording is empty.";
        return false;
    }
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            // A last line without its end was cut off as it was written.
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<std::string> magic =
        lines.empty() ? std::vector<std::string>{} : words_of(lines[0]);
    if (magic.size() != 2 || magic[0] != recording_magic) {
        message = "This is not a Corvanth recording.";
        return false;
    }
    long format = 0;
    if (!number(magic[1], 0, count_limit, format) || format != recording_format) {
        message = "This recording was made by another version of Corvanth (its format is " +
                  magic[1].substr(0, 12) + ", this program reads " +
                  std::to_string(recording_format) + ").";
        return false;
    }
    if (lines.size() < 5) {
        message = "This recording was cut short before its game began.";
        return false;
    }
    std::vector<std::string> program = words_of(lines[1]);
    std::vector<std::string> generator = words_of(lines[2]);
    long values[4] = {};
    if (program.size() != 2 || program[0] != "program" || generator.size() != 2 ||
        generator[0] != "generator") {
        message = damaged(program.size() != 2 ? 2 : 3);
        return false;
    }
    if (generator[1] != random_generator) {
        message = "This recording was made by a program with another random generator (" +
                  generator[1].substr(0, 16) + "), so it cannot be watched here.";
        return false;
    }
    std::vector<std::string> input = words_of(lines[3]);
    if (input.size() != 5 || input[0] != "input" || !numbers(input, 1, 0, 3, values, 4) ||
        values[1] > 1 || values[2] > 1 || values[3] > 1) {
        message = damaged(4);
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        read.input[i] = static_cast<int>(values[i]);
    }
    std::vector<std::string> game = words_of(lines[4]);
    long game_lines = 0;
    if (game.size() != 2 || game[0] != "game" ||
        !number(game[1], 1, game_lines_limit, game_lines)) {
        message = damaged(5);
        return false;
    }
    std::size_t first_item = 5 + static_cast<std::size_t>(game_lines);
    if (lines.size() < first_item) {
        message = "This recording was cut short before its game began.";
        return false;
    }
    std::string game_text;
    for (std::size_t i = 5; i < first_item; ++i) {
        game_text += lines[i] + "\n";
    }
    std::string error;
    if (!decode_game(game_text, read.start, error) || read.start.generator != random_generator) {
        message = "This recording's start is damaged: " + error;
        return false;
    }
    long poll = 0;
    long ms = 0;
    for (std::size_t i = first_item; i < lines.size(); ++i) {
        if (!read_item(words_of(lines[i]), read, poll, ms)) {
            message = damaged(i + 1);
            return false;
        }
    }
    if (read.checkpoints.empty()) {
        message = "This recording was cut short before its first turn.";
        return false;
    }
    return true;
}

// --- Playing -------------------------------------------------------------------------------

struct player {
    recording rec;
    source_table outer{};
    std::size_t next_group = 0;
    std::size_t next_pause = 0;
    std::size_t next_checkpoint = 0;
    long polls = 0;
    // The game's clock while watching: moved only by the game's sleeps and the kept thinking.
    Uint32 now = 0;
    Uint32 last_group_at = 0;
    long last_group_ms = 0;
    int speed = 0;
    bool paused = false;
    bool leaving = false;
    bool at_end = false;
    bool shoulder_l = false;
    bool shoulder_r = false;
    std::string message;
    std::deque<SDL_Event> passed_on;
    std::vector<SDL_Event> this_poll;
    std::size_t handed = 0;
    bool poll_open = false;
    unsigned hatch = 0;
};

player play;

// Every field back to its start, one by one: the start state is the reading's to fill. A
// temporary of the whole struct (play = player{}) draws a false "may be used uninitialized"
// from GCC 12 at -O2, which the warnings as errors would refuse.
void reset_player() {
    play.rec.events.clear();
    play.rec.groups.clear();
    play.rec.pauses.clear();
    play.rec.checkpoints.clear();
    play.rec.ended = false;
    play.rec.victory_polls = -1;
    play.rec.how.clear();
    play.rec.end_polls = 0;
    play.next_group = 0;
    play.next_pause = 0;
    play.next_checkpoint = 0;
    play.polls = 0;
    play.now = 0;
    play.last_group_at = 0;
    play.last_group_ms = 0;
    play.speed = 0;
    play.paused = false;
    play.leaving = false;
    play.at_end = false;
    play.shoulder_l = false;
    play.shoulder_r = false;
    play.message.clear();
    play.passed_on.clear();
    play.this_poll.clear();
    play.handed = 0;
    play.poll_open = false;
    play.hatch = 0;
}

const char* side_name(int side) {
    return side == side_dark ? "the Dark" : "the Light";
}

void stop_watching(const std::string& message) {
    if (!play.leaving) {
        play.leaving = true;
        play.message = message;
    }
}

void stop_at(const checkpoint& want) {
    stop_watching("This recording does not match this program: they part at turn " +
                  std::to_string(want.turn) + ", " + side_name(want.side) + " to move.");
}

void redraw_overlay() {
    present_frame();
}

// The viewer's own keys: (A) the speed, (B) pause, Escape or L and R leave; the volume, full
// screen, the window's close button and its uncovering go on to the game.
void read_viewer() {
    SDL_Event event;
    while (play.outer.events(&event) != 0) {
        bool down = event.type == SDL_KEYDOWN || event.type == SDL_JOYBUTTONDOWN;
        bool key = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
        bool button = event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP;
        int code = key      ? static_cast<int>(event.key.keysym.sym)
                   : button ? static_cast<int>(event.jbutton.button)
                            : -1;
        if ((key && code == SDLK_z) || (button && code == button_a)) {
            if (down) {
                play.speed = (play.speed + 1) % watch_speed_count;
                redraw_overlay();
            }
        } else if ((key && code == SDLK_x) || (button && code == button_b)) {
            if (down) {
                play.paused = !play.paused;
                redraw_overlay();
            }
        } else if (key && code == SDLK_ESCAPE) {
            if (down) {
                stop_watching("");
            }
        } else if (button && code == button_l) {
            play.shoulder_l = down;
        } else if (button && code == button_r) {
            play.shoulder_r = down;
        } else if ((key && (code == SDLK_PAGEUP || code == SDLK_PAGEDOWN || code == SDLK_F11)) ||
                   (button && (code == button_volume_up || code == button_volume_down)) ||
                   event.type == SDL_QUIT || event.type == SDL_VIDEOEXPOSE) {
            play.passed_on.push_back(event);
        }
        // The window's close button ends a paused watch too, as it ends every wait.
        if (event.type == SDL_QUIT) {
            stop_requested = 1;
        }
        if (play.shoulder_l && play.shoulder_r) {
            stop_watching("");
        }
    }
}

bool held_up() {
    return play.paused && !play.leaving && stop_requested == 0;
}

// Game time passes: the real sleep is the game's divided by the speed.
void sleep_game_ms(Uint32 ms) {
    play.now += ms;
    Uint32 speed = static_cast<Uint32>(watch_speeds[play.speed]);
    play.outer.sleep((ms + speed - 1) / speed);
}

void hold_while_paused() {
    while (held_up()) {
        play.outer.sleep(poll_rest_ms);
        read_viewer();
    }
}

// Keeps the player's thinking time before the input it led to, at most a second of it.
void keep_thinking(long wanted_ms) {
    long passed = static_cast<long>(play.now - play.last_group_at);
    long left = std::min(wanted_ms, longest_thought_ms) - passed;
    while (left > 0 && !play.leaving && stop_requested == 0) {
        hold_while_paused();
        long slice =
            std::min<long>(left, static_cast<long>(poll_rest_ms) * watch_speeds[play.speed]);
        sleep_game_ms(static_cast<Uint32>(slice));
        left -= slice;
        read_viewer();
    }
}

void add_group(std::size_t index) {
    const event_group& group = play.rec.groups[index];
    play.this_poll.insert(play.this_poll.end(), play.rec.events.begin() + group.first,
                          play.rec.events.begin() + group.first + group.count);
}

// The events of one poll: what the viewer passed on, the recorded input due at this poll, and
// while leaving Escape held and "z" pressed and released in turn, which ends every wait.
void open_poll() {
    read_viewer();
    hold_while_paused();
    play.this_poll.assign(play.passed_on.begin(), play.passed_on.end());
    play.passed_on.clear();
    const recording& rec = play.rec;
    // A turn that should have begun by now and has not: the game went another way.
    if (!play.leaving && play.next_checkpoint < rec.checkpoints.size() &&
        play.polls > rec.checkpoints[play.next_checkpoint].polls) {
        stop_at(rec.checkpoints[play.next_checkpoint]);
    }
    bool group_due =
        play.next_group < rec.groups.size() && rec.groups[play.next_group].poll <= play.polls;
    // A game its players left ends with the input that left it: held back until the viewer
    // leaves too, so that its last picture stays on the screen.
    bool leaving_input =
        group_due && play.next_group + 1 == rec.groups.size() && rec.ended && rec.how == ended_left;
    if (!play.leaving && !play.at_end && leaving_input) {
        play.at_end = true;
    } else if (!play.leaving && !play.at_end && group_due) {
        const event_group& group = rec.groups[play.next_group];
        keep_thinking(group.ms - play.last_group_ms);
        play.last_group_ms = group.ms;
        play.last_group_at = play.now;
        add_group(play.next_group++);
    } else if (!play.leaving && !play.at_end && play.next_group == rec.groups.size() && rec.ended &&
               play.polls > rec.end_polls) {
        stop_watching(rec.how == ended_stopped
                          ? "The recorded game was stopped here, when its program was closed."
                          : "This recording does not match this program: its game ended here, "
                            "this one goes on.");
    }
    if (play.leaving && play.at_end && leaving_input) {
        add_group(play.next_group++);
    } else if (play.leaving) {
        SDL_Event escape{};
        escape.type = SDL_KEYDOWN;
        escape.key.type = SDL_KEYDOWN;
        escape.key.keysym.sym = SDLK_ESCAPE;
        SDL_Event z{};
        z.type = play.hatch % 2 == 0 ? SDL_KEYDOWN : SDL_KEYUP;
        z.key.type = z.type;
        z.key.keysym.sym = SDLK_z;
        ++play.hatch;
        play.this_poll.push_back(escape);
        play.this_poll.push_back(z);
    }
    play.handed = 0;
    play.poll_open = true;
}

int watched_events(SDL_Event* event) {
    if (!play.poll_open) {
        open_poll();
    }
    if (play.handed < play.this_poll.size()) {
        *event = play.this_poll[play.handed++];
        return 1;
    }
    play.poll_open = false;
    ++play.polls;
    return 0;
}

Uint32 watched_ticks() {
    return play.now;
}

void watched_sleep(Uint32 ms) {
    hold_while_paused();
    sleep_game_ms(ms);
}

long watched_pause_polls() {
    if (play.leaving) {
        return 0;
    }
    if (play.next_pause >= play.rec.pauses.size()) {
        stop_watching("This recording does not match this program: it has no more pauses at turn " +
                      std::to_string(turn_number) + ".");
        return 0;
    }
    return play.rec.pauses[play.next_pause++];
}

// The line that says what is shown, in the top bar's right end.
constexpr int overlay_x = 228;
constexpr int overlay_width = 92;
constexpr int overlay_height = 14;
std::vector<Uint32> under_overlay;

void overlay(bool put_on) {
    if (back_buffer == nullptr) {
        return;
    }
    if (!put_on) {
        std::size_t i = 0;
        for (int y = 0; y < overlay_height; ++y) {
            for (int x = overlay_x; x < overlay_x + overlay_width; ++x) {
                write_pixel(back_buffer, x, y, under_overlay[i++]);
            }
        }
        return;
    }
    under_overlay.clear();
    for (int y = 0; y < overlay_height; ++y) {
        for (int x = overlay_x; x < overlay_x + overlay_width; ++x) {
            under_overlay.push_back(read_pixel(back_buffer, x, y));
        }
    }
    fill_rect(back_buffer, overlay_x, 0, overlay_x + overlay_width - 1, overlay_height - 1,
              colour_from_code(colour_black));
    char line[48];
    if (play.at_end || play.leaving) {
        std::snprintf(line, sizeof line, "Recording: end");
    } else {
        std::snprintf(line, sizeof line, "Recording %dx%s", watch_speeds[play.speed],
                      play.paused ? " ||" : "");
    }
    draw_text(back_buffer, nullptr, line, overlay_x + 3, 1, colour_from_code(colour_white), -1);
}

// Everything watching changes, as it was before.
struct kept_state {
    source_table sources;
    unsigned seed;
    long draws;
    int players[2];
    int cursor[2];
    bool saving;
};

// A message panel goes with a fresh press of (A), (B) or the end button, or with the keys that
// leave a watch, Escape or L and R together: a viewer who leaves is never held by a panel that
// only (A) would close.
bool shoulders_apart() {
    return shoulder_l_held == 0 || shoulder_r_held == 0;
}

bool dismissed() {
    return action_button != action_none || quit_requested != 0;
}

// The end action stays set after its release, so only (A), (B) and the shoulders are let go.
bool let_go() {
    return action_button != action_confirm && action_button != action_back && shoulders_apart();
}

void wait_to_dismiss() {
    // Nothing from before the panel closes it: not the end button that started the watch (its
    // action stays set), nor a quit request.
    poll_until(shoulders_apart);
    clear_input();
    poll_until(dismissed);
    poll_until(let_go);
    clear_input();
}

kept_state keep() {
    return {
        installed_sources,        random_seed,   random_draws, {player_is_cpu[0], player_is_cpu[1]},
        {cursor_col, cursor_row}, saving_enabled};
}

void give_back(const kept_state& kept) {
    install_sources(kept.sources);
    restore_random(kept.seed, kept.draws);
    player_is_cpu[0] = kept.players[0];
    player_is_cpu[1] = kept.players[1];
    cursor_col = kept.cursor[0];
    cursor_row = kept.cursor[1];
    saving_enabled = kept.saving;
    scripted_pause_polls = nullptr;
    rest_on_window = true;
    frame_overlay = nullptr;
    watching_recording = false;
}

} // namespace

void watch_turn_starts() {
    if (play.leaving) {
        return;
    }
    const recording& rec = play.rec;
    if (play.next_checkpoint >= rec.checkpoints.size()) {
        stop_watching("This recording does not match this program: turn " +
                      std::to_string(turn_number) + " was never recorded.");
        return;
    }
    checkpoint want = rec.checkpoints[play.next_checkpoint];
    checkpoint now = checkpoint_now(rec.start.draws, play.polls);
    if (want.turn != now.turn || want.side != now.side || want.draws != now.draws ||
        want.checksum != now.checksum || want.polls != now.polls) {
        stop_at(want);
        return;
    }
    ++play.next_checkpoint;
    if (play.next_checkpoint == rec.checkpoints.size() && !rec.ended) {
        stop_watching("This recording was cut short: it ends at turn " + std::to_string(want.turn) +
                      ", " + side_name(want.side) + " to move.");
    }
}

void watch_victory_shows() {
    if (play.leaving) {
        return;
    }
    if (play.rec.victory_polls != play.polls) {
        stop_watching("This recording does not match this program: its game was not won here.");
        return;
    }
    play.at_end = true;
}

bool watch_at_end() {
    return play.at_end;
}

std::string watch_recording(const std::string& path) {
    std::string text;
    std::string message;
    reset_player();
    if (!read_recording(path, text, message) || !parse_recording(text, play.rec, message)) {
        log_line("Recording %s: %s", path.c_str(), message.c_str());
        return message;
    }
    log_line("Watching the recording %s", path.c_str());
    kept_state kept = keep();
    const recording& rec = play.rec;
    action_button = rec.input[0];
    quit_requested = rec.input[1];
    shoulder_l_held = rec.input[2];
    shoulder_r_held = rec.input[3];
    // Watching never saves: the game on the disk stays the one the player left.
    saving_enabled = false;
    play.outer = installed_sources;
    source_table watched = play.outer;
    watched.events = watched_events;
    watched.ticks = watched_ticks;
    watched.sleep = watched_sleep;
    install_sources(watched);
    scripted_pause_polls = watched_pause_polls;
    rest_on_window = false;
    frame_overlay = overlay;
    watching_recording = true;
    play_recorded_game(rec.start);
    give_back(kept);
    if (!play.message.empty()) {
        log_line("Recording %s: %s", path.c_str(), play.message.c_str());
    }
    return play.message;
}

void show_watch_message(const std::string& message) {
    if (message.empty() || back_buffer == nullptr) {
        return;
    }
    draw_panel();
    // Cut into lines at spaces; a panel holds about 25 characters a line and five lines.
    constexpr std::size_t line_length = 25;
    constexpr int line_count = 5;
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& word : words_of(message)) {
        if (!line.empty() && line.size() + 1 + word.size() > line_length) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word.substr(0, line_length);
    }
    lines.push_back(line);
    int shown = std::min<int>(line_count, static_cast<int>(lines.size()));
    for (int i = 0; i < shown; ++i) {
        int y = panel_line_y(0.5) - shown * 7 + i * 14;
        draw_text_centred(back_buffer, nullptr, lines[static_cast<std::size_t>(i)].c_str(),
                          panel_centre_x(), y, black_value, colour_white);
    }
    present_frame();
    wait_to_dismiss();
}

void watch_and_tell(const std::string& path) {
    std::string message = watch_recording(path);
    show_watch_message(message);
    poll_input();
    clear_input();
}

std::string latest_recording() {
    if (recordings_folder.empty()) {
        return "";
    }
    std::vector<std::string> names = recordings_in(recordings_folder);
    return names.empty() ? "" : recordings_folder + "/" + names.back();
}

int watch_speed() {
    return watch_speeds[play.speed];
}

bool watch_paused() {
    return play.paused;
}
