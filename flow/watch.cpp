#include "flow/watch.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "battle/model.h"
#include "flow/hooks.h"
#include "flow/recording.h"
#include "flow/saving.h"
#include "flow/turn.h"
#include "platform/buttons.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/sources.h"
#include "platform/stop.h"
#include "platform/window.h"
#include "screens/watching.h"

namespace {

struct player {
    recorded_game rec;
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
    // A poll's events the viewer passed on, handed to the game first, then its presses (the
    // recording's, the leaving hatch's), applied as the game asks for the event after them.
    std::vector<SDL_Event> this_poll;
    std::vector<button_press> presses;
    std::size_t handed = 0;
    bool poll_open = false;
    unsigned hatch = 0;
};

player play;

// Every field back to its start, one by one: the start state is the reading's to fill. A
// temporary of the whole struct (play = player{}) draws a false "may be used uninitialized"
// from GCC 12 at -O2, which the warnings as errors would refuse.
void reset_player() {
    play.rec.presses.clear();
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
    play.presses.clear();
    play.handed = 0;
    play.poll_open = false;
    play.hatch = 0;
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

// What the viewer's presses go on to the game: the volume, full screen, the window's close button
// and its uncovering.
bool passed_on_to_game(const SDL_Event& event, game_button button) {
    if (button != no_game_button) {
        return viewers_own(button);
    }
    bool key = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
    return (key && event.key.keysym.sym == fullscreen_key) || event.type == SDL_QUIT ||
           event.type == SDL_VIDEOEXPOSE;
}

// The viewer's own buttons: (A) the speed, (B) pause, leave (Escape) or L and R leave; the rest of
// the game's buttons do nothing here.
void viewer_presses(button_press press) {
    switch (press.button) {
    case game_a:
        if (press.down) {
            play.speed = (play.speed + 1) % watch_speed_count;
            redraw_overlay();
        }
        break;
    case game_b:
        if (press.down) {
            play.paused = !play.paused;
            redraw_overlay();
        }
        break;
    case game_leave:
        if (press.down) {
            stop_watching("");
        }
        break;
    case game_l:
        play.shoulder_l = press.down;
        break;
    case game_r:
        play.shoulder_r = press.down;
        break;
    default:
        break;
    }
}

// The viewer's keys and buttons, read while the game's input comes from the recording.
void read_viewer() {
    SDL_Event event;
    while (play.outer.events(&event) != 0) {
        button_press press = press_of(event);
        if (passed_on_to_game(event, press.button)) {
            play.passed_on.push_back(event);
        } else {
            viewer_presses(press);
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

// Keeps the player's thinking time before the input it led to, as the recording cut it.
void keep_thinking(long wanted_ms) {
    long passed = static_cast<long>(play.now - play.last_group_at);
    long left = wanted_ms - passed;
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
    play.presses.insert(play.presses.end(), play.rec.presses.begin() + group.first,
                        play.rec.presses.begin() + group.first + group.count);
}

// The events of one poll: what the viewer passed on, the recorded presses due at this poll, and
// while leaving, leave held and (A) pressed and released in turn, which ends every wait.
void open_poll() {
    read_viewer();
    hold_while_paused();
    play.this_poll.assign(play.passed_on.begin(), play.passed_on.end());
    play.passed_on.clear();
    play.presses.clear();
    const recorded_game& rec = play.rec;
    // A turn that should have begun by now and has not: the game went another way.
    if (!play.leaving && play.next_checkpoint < rec.checkpoints.size() &&
        play.polls > rec.checkpoints[play.next_checkpoint].polls) {
        stop_at(rec.checkpoints[play.next_checkpoint]);
    }
    bool group_due =
        play.next_group < rec.groups.size() && rec.groups[play.next_group].poll <= play.polls;
    // A game its players left ends with the input that left it: held back until the viewer
    // leaves too, so that its last picture stays on the screen. Not while the computer moves,
    // which waits for no input: it goes on as the recorded game did, to where that was left.
    bool leaving_input = group_due && play.next_group + 1 == rec.groups.size() && rec.ended &&
                         rec.how == ended_left && !side_is_computer(current_player);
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
        play.presses.push_back({game_leave, true});
        play.presses.push_back({game_a, play.hatch % 2 == 0});
        ++play.hatch;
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
    // The game's input takes the presses here, in their order, as it took their keys and
    // buttons: after what the viewer passed on, before it looks at what they did.
    for (const button_press& press : play.presses) {
        apply_button(press.button, press.down);
    }
    play.presses.clear();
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

// A pause ends at once when the watch leaves (Escape, L and R, a mismatch).
bool watch_leaving() {
    return play.leaving;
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

// The line that says what is shown, before a frame is shown and after.
void overlay(bool put_on) {
    if (put_on) {
        put_on_watch_line({watch_speeds[play.speed], play.paused, play.at_end || play.leaving});
    } else {
        take_off_watch_line();
    }
}

void watch_turn_starts();
void watch_victory_shows();
// The watcher's entries in the turn loop's hooks, installed while a recording is watched.
constexpr game_hooks watcher_hooks = {nullptr, watch_turn_starts, nullptr, watch_victory_shows,
                                      nullptr};

// Everything watching changes, as it was before.
struct kept_state {
    source_table sources;
    unsigned seed;
    long draws;
    int players[2];
    int cursor[2];
    bool saving;
};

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
    scripted_pause_cut = nullptr;
    rest_on_window = true;
    frame_overlay = nullptr;
    remove_game_hooks(&watcher_hooks);
}

// At every turn start of the watched game, its checkpoint compared.
void watch_turn_starts() {
    if (play.leaving) {
        return;
    }
    const recorded_game& rec = play.rec;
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

// Where the watched game waits for the viewer, when its recording won there too.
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

} // namespace

bool watch_at_end() {
    return play.at_end;
}

std::string watch_recording(const std::string& path) {
    std::string message;
    reset_player();
    if (!read_recording(path, play.rec, message)) {
        log_line("Recording %s: %s", path.c_str(), message.c_str());
        return message;
    }
    log_line("Watching the recording %s", path.c_str());
    kept_state kept = keep();
    const recorded_game& rec = play.rec;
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
    scripted_pause_cut = watch_leaving;
    rest_on_window = false;
    frame_overlay = overlay;
    install_game_hooks(&watcher_hooks);
    play_recorded_game(rec.start);
    give_back(kept);
    if (!play.message.empty()) {
        log_line("Recording %s: %s", path.c_str(), play.message.c_str());
    }
    return play.message;
}

void watch_and_tell(const std::string& path) {
    std::string message = watch_recording(path);
    show_watch_message(message);
    poll_input();
    clear_input();
}

int watch_speed() {
    return watch_speeds[play.speed];
}

bool watch_paused() {
    return play.paused;
}

long watch_polls() {
    return play.polls;
}
