// Watching recorded games: storm games recorded at one pace of virtual time and watched at
// another and at 8x match at every checkpoint and at the end, with the random position left as
// it was; a table of tampered recordings, each stopped at its place with its message; hostile
// files refused with a message; the viewer's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/startup.h"
#include "battle/model.h"
#include "flow/recording.h"
#include "flow/saving.h"
#include "flow/turn.h"
#include "flow/watch.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/window.h"
#include "resources/sound.h"
#include "tests/support/harness.h"

namespace {

// --- The storm: one random key or button event at most per poll, Escape after a while ------

constexpr SDLKey storm_keys[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT,   SDLK_RIGHT, SDLK_z,
                                 SDLK_x,  SDLK_TAB,  SDLK_PAGEUP, SDLK_a};
constexpr int storm_buttons[] = {0, 2, 4, 6, 9, 12, 13, 16};
std::mt19937 storm;
long storm_polls = 0;
long storm_quits_after = 0;

bool storm_event(SDL_Event* event) {
    ++storm_polls;
    if (storm_polls > storm_quits_after) {
        *event = storm_polls % 2 == 0 ? key_event(SDLK_ESCAPE, true)
                                      : key_event(SDLK_z, storm_polls % 4 == 1);
        return true;
    }
    if (storm() % 3 != 0) {
        return false;
    }
    bool down = storm() % 2 == 0;
    if (storm() % 4 == 0) {
        int button = storm_buttons[storm() % (sizeof storm_buttons / sizeof storm_buttons[0])];
        *event = button_event(button, down);
    } else {
        *event = key_event(storm_keys[storm() % (sizeof storm_keys / sizeof storm_keys[0])], down);
    }
    return true;
}

struct game_end {
    int winner;
    int turn;
    int side;
    unsigned long checksum;
    std::vector<Uint32> picture;
};

game_end end_now() {
    game_end end{winner, turn_number, current_player, board_checksum(), {}};
    for (int y = 0; y < back_buffer->h; ++y) {
        for (int x = 0; x < back_buffer->w; ++x) {
            end.picture.push_back(read_pixel(back_buffer, x, y));
        }
    }
    return end;
}

// The viewer presses Escape once the watched game waits on its victory panel.
void leave_at_the_end() {
    if (watch_at_end() && script_empty()) {
        script_key(SDLK_ESCAPE, true);
    }
}

class Watch : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_options options;
        options.seed = 1;
        directory = open_headless_run(options);
        folder = directory + "/recordings";
        recordings_folder = folder;
        startup_game();
    }
    void TearDown() override {
        next_event = nullptr;
        for (const std::string& name : recordings_in(folder)) {
            std::remove((folder + "/" + name).c_str());
        }
        std::remove((folder + "/tampered.rec").c_str());
        rmdir(folder.c_str());
        stop_headless_game();
        remove_run_directory(directory);
    }

    // Plays one game under a storm, recorded; returns its recording's path.
    std::string record_storm_game(unsigned seed, int dark, int light, Uint32 step, long quit_after,
                                  next_event_fn events = storm_event) {
        storm.seed(seed);
        storm_polls = 0;
        storm_quits_after = quit_after;
        next_event = events;
        source_table stormy = installed_sources;
        source_table kept = stormy;
        stormy.events = one_event_per_poll;
        install_sources(stormy);
        virtual_step = step;
        player_is_cpu[0] = dark;
        player_is_cpu[1] = light;
        run_game();
        install_sources(kept);
        next_event = nullptr;
        virtual_step = 1;
        std::vector<std::string> names = recordings_in(folder);
        return names.empty() ? "" : folder + "/" + names.back();
    }

    // Watches a file at a speed (1, 2, 4 or 8), the viewer leaving at the victory panel.
    std::string watch(const std::string& path, int speed) {
        clear_script();
        for (int s = 1; s < speed; s *= 2) {
            script_tap_key(SDLK_z, 0, 1);
        }
        poll_hook = leave_at_the_end;
        std::string message = watch_recording(path);
        poll_hook = nullptr;
        clear_script();
        return message;
    }

    std::string directory;
    std::string folder;
};

// --- Storm games watched back ---------------------------------------------------------------

struct storm_case {
    unsigned seed;
    int dark;
    int light;
    Uint32 record_step;
    int speed;
    long quit_after;
};

constexpr storm_case storm_cases[] = {
    {3, 1, 1, 1, 1, 400000}, {3, 1, 1, 4, 8, 400000},  {5, 0, 1, 1, 8, 60000},
    {5, 0, 1, 3, 1, 60000},  {8, 1, 0, 2, 4, 60000},   {11, 0, 0, 1, 8, 40000},
    {12, 0, 0, 5, 2, 40000}, {21, 1, 1, 7, 8, 400000},
};

TEST_F(Watch, StormGamesWatchedAtAnotherPaceMatchAtEveryCheckpointAndAtTheEnd) {
    for (const storm_case& c : storm_cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", players " + std::to_string(c.dark) +
                     std::to_string(c.light) + ", recorded at step " +
                     std::to_string(c.record_step) + ", watched at " + std::to_string(c.speed) +
                     "x");
        long draws_before = random_draws;
        std::string file = record_storm_game(c.seed, c.dark, c.light, c.record_step, c.quit_after);
        ASSERT_FALSE(file.empty());
        std::size_t recorded = recordings_in(folder).size();
        game_end played = end_now();
        unsigned seed_after_game = random_seed;
        long draws_after_game = random_draws;
        ASSERT_NE(draws_after_game, draws_before);

        clear_surface(back_buffer, colour_from_code(colour_black));
        // Watching never saves, even where the program saves every game.
        std::remove(save_path);
        saving_enabled = true;
        std::string message = watch(file, c.speed);
        saving_enabled = false;
        EXPECT_NE(access(save_path, F_OK), 0) << "watching saved the game";
        EXPECT_EQ(message, "") << file_text(file).substr(0, 300);
        game_end watched = end_now();
        EXPECT_EQ(watched.winner, played.winner);
        EXPECT_EQ(watched.turn, played.turn);
        EXPECT_EQ(watched.side, played.side);
        EXPECT_EQ(watched.checksum, played.checksum);
        EXPECT_TRUE(watched.picture == played.picture) << "the last screens differ";
        // Watching left the draws where they stood: the next game plays as it would have.
        EXPECT_EQ(random_seed, seed_after_game);
        EXPECT_EQ(random_draws, draws_after_game);
        int next = draw_random();
        restore_random(seed_after_game, draws_after_game);
        EXPECT_EQ(draw_random(), next);
        // Nothing was recorded while watching.
        EXPECT_EQ(recordings_in(folder).size(), recorded);
    }
}

// --- One game from the keyboard or from the joystick --------------------------------------------

// The game's buttons both devices have: the keyboard has no shoulders, the joystick no leave.
constexpr game_button shared_buttons[] = {game_up, game_down, game_left,  game_right,
                                          game_a,  game_b,    game_select};
button_device storm_device = device_keyboard;

int code_on(button_device device, game_button button) {
    for (const button_row& row : button_table) {
        if (row.device == device && row.button == button) {
            return row.code;
        }
    }
    ADD_FAILURE() << "no key or number for " << button_name(button);
    return 0;
}

// A storm of the shared buttons from storm_device, the same storm from either; after a while
// the person leaves the game, each device its own way: Escape held, or L and R.
bool device_storm_event(SDL_Event* event) {
    ++storm_polls;
    if (storm_polls > storm_quits_after) {
        if (storm_device == device_keyboard) {
            *event = key_event(SDLK_ESCAPE, true);
        } else {
            game_button shoulder = storm_polls % 2 == 0 ? game_l : game_r;
            *event = button_event(code_on(device_joystick, shoulder), true);
        }
        return true;
    }
    if (storm() % 3 != 0) {
        return false;
    }
    game_button button = shared_buttons[storm() % std::size(shared_buttons)];
    bool down = storm() % 2 == 0;
    int code = code_on(storm_device, button);
    *event = storm_device == device_keyboard ? key_event(static_cast<SDLKey>(code), down)
                                             : button_event(code, down);
    return true;
}

// A recording's lines from its first checkpoint up to the line where its person began to leave.
// (Its game's text before them holds what the game before it left, as a selection.)
std::string before_leaving(const std::string& text) {
    std::size_t from = text.find("\nC ");
    std::size_t at = std::min({text.find(" leave+"), text.find(" l+"), text.find(" r+")});
    return text.substr(from, text.rfind('\n', at) - from);
}

// A recording keeps the game's buttons: the same game played with the keys or with the
// joystick's buttons has the same lines until its person leaves, and each plays back to its end.
TEST_F(Watch, AGameFromTheKeyboardOrTheJoystickIsRecordedTheSame) {
    unsigned seed = random_seed;
    long draws = random_draws;
    std::string texts[2];
    for (button_device device : {device_keyboard, device_joystick}) {
        SCOPED_TRACE(device == device_keyboard ? "the keyboard" : "the joystick");
        // The same battlefield, and no leave still held from the game before.
        restore_random(seed, draws);
        clear_input();
        storm_device = device;
        std::string file = record_storm_game(4, 0, 1, 1, 3000, device_storm_event);
        ASSERT_FALSE(file.empty());
        game_end played = end_now();
        texts[device] = file_text(file);
        EXPECT_EQ(watch(file, 8), "");
        game_end watched = end_now();
        EXPECT_EQ(watched.turn, played.turn);
        EXPECT_EQ(watched.side, played.side);
        EXPECT_EQ(watched.checksum, played.checksum);
        EXPECT_TRUE(watched.picture == played.picture) << "the last screens differ";
    }
    std::string keyboard = before_leaving(texts[device_keyboard]);
    EXPECT_NE(keyboard.find("\nC 2 0 "), std::string::npos) << "the person never ended a turn";
    EXPECT_EQ(keyboard, before_leaving(texts[device_joystick]));
}

// --- A game from a pad -----------------------------------------------------------------------

// A storm of the shared buttons from the pad of joystick_device, read as the program reads a pad
// (its stick or hat motions through read_pad_motion): the controller's directions half from its
// d-pad and half from its stick, the plain profile's from its hat. The controller leaves with LB
// and RB, the plain pad's player with Escape on the keyboard.
bool pad_storm_event(SDL_Event* event) {
    ++storm_polls;
    bool controller = joystick_device == device_controller;
    if (storm_polls > storm_quits_after) {
        *event = !controller
                     ? key_event(SDLK_ESCAPE, true)
                     : button_event(storm_polls % 2 == 0 ? controller_lb : controller_rb, true);
        return true;
    }
    if (storm() % 3 != 0) {
        return false;
    }
    game_button button = shared_buttons[storm() % std::size(shared_buttons)];
    bool down = storm() % 2 == 0;
    bool by_motion = !controller || storm() % 2 == 0;
    *event = SDL_Event{};
    if (button <= game_right && by_motion && controller) {
        bool horizontal = button == game_left || button == game_right;
        bool low = button == game_left || button == game_up;
        event->type = SDL_JOYAXISMOTION;
        event->jaxis.axis = horizontal ? 0 : 1;
        event->jaxis.value = !down ? 0 : low ? -32768 : 32767;
    } else if (button <= game_right && by_motion) {
        constexpr Uint8 bits[] = {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT};
        event->type = SDL_JOYHATMOTION;
        event->jhat.value = down ? bits[button] : SDL_HAT_CENTERED;
    } else {
        *event = button_event(code_on(joystick_device, button), down);
    }
    return read_pad_motion(*event);
}

// The checkpoint lines of a recording.
std::vector<std::string> checkpoints_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = text.find("\nC "); at != std::string::npos;
         at = text.find("\nC ", at + 1)) {
        lines.push_back(text.substr(at + 1, text.find('\n', at + 1) - at - 1));
    }
    return lines;
}

// A pad's presses are recorded as the game's buttons: a game played with either pad plays back
// with no pad at all, through every checkpoint to the same end.
TEST_F(Watch, AGameFromAPadPlaysBackWithoutThePad) {
    for (button_device pad : {device_controller, device_plain}) {
        SCOPED_TRACE(pad == device_controller ? "the controller" : "the plain profile");
        clear_input();
        joystick_device = pad;
        forget_pad_motion();
        std::string file = record_storm_game(4, 0, 1, 1, 3000, pad_storm_event);
        joystick_device = device_joystick;
        forget_pad_motion();
        ASSERT_FALSE(file.empty());
        game_end played = end_now();
        std::string text = file_text(file);
        std::vector<std::string> checkpoints = checkpoints_of(text);
        EXPECT_GT(checkpoints.size(), 2u) << "the person never ended a turn";
        for (const char* pushed : {" up+", " down+", " left+", " right+", " a+", " select+"}) {
            EXPECT_NE(text.find(pushed), std::string::npos) << pushed;
        }
        EXPECT_EQ(watch(file, 8), "") << "a checkpoint differed";
        game_end watched = end_now();
        EXPECT_EQ(watched.turn, played.turn);
        EXPECT_EQ(watched.side, played.side);
        EXPECT_EQ(watched.checksum, played.checksum);
        EXPECT_TRUE(watched.picture == played.picture) << "the last screens differ";
    }
}

// --- The viewer's keys ----------------------------------------------------------------------

std::vector<int> speeds_seen;
bool paused_seen = false;
int turn_when_paused = 0;
bool moved_while_paused = false;

void watch_the_viewer() {
    if (speeds_seen.empty() || speeds_seen.back() != watch_speed()) {
        speeds_seen.push_back(watch_speed());
    }
    if (watch_paused()) {
        if (!paused_seen) {
            turn_when_paused = turn_number;
        }
        paused_seen = true;
        moved_while_paused = moved_while_paused || turn_number != turn_when_paused;
    }
}

TEST_F(Watch, TheViewerChangesTheSpeedPausesAndLeavesWithLAndR) {
    std::string file = record_storm_game(3, 1, 1, 1, 400000);
    ASSERT_FALSE(file.empty());
    int last_turn = turn_number;
    long draws_after_game = random_draws;
    clear_script();
    for (int tap = 0; tap < 5; ++tap) {
        script_tap_key(SDLK_z, 2, 1);
    }
    script_tap_key(SDLK_x, 5, 1);
    script_tap_key(SDLK_x, 200, 1);
    script_button(joystick_l, true, 100);
    script_button(joystick_r, true, 1);
    speeds_seen.clear();
    poll_hook = watch_the_viewer;
    std::string message = watch_recording(file);
    poll_hook = nullptr;
    EXPECT_EQ(message, "");
    EXPECT_EQ(speeds_seen, (std::vector<int>{1, 2, 4, 8, 1, 2}));
    EXPECT_TRUE(paused_seen);
    EXPECT_FALSE(moved_while_paused);
    // Left long before the end, with the draws where they stood.
    EXPECT_LT(turn_number, last_turn);
    EXPECT_EQ(random_draws, draws_after_game);
}

// --- Tampered recordings ---------------------------------------------------------------------

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// The line index of the nth line beginning with the prefix.
std::size_t nth_line(const std::vector<std::string>& lines, const std::string& prefix, int n) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].compare(0, prefix.size(), prefix) == 0 && n-- == 0) {
            return i;
        }
    }
    return lines.size();
}

// "turn T, the Dark|the Light to move" of the first checkpoint at or after a line.
std::string place_of_checkpoint_after(const std::vector<std::string>& lines, std::size_t from) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        int turn = 0;
        int side = 0;
        if (std::sscanf(lines[i].c_str(), "C %d %d", &turn, &side) == 2) {
            return "turn " + std::to_string(turn) + ", " + (side == 0 ? "the Dark" : "the Light") +
                   " to move";
        }
    }
    return "(no checkpoint after line " + std::to_string(from) + ")";
}

// The polls since the game began of the first checkpoint at or after a line.
long polls_of_checkpoint_after(const std::vector<std::string>& lines, std::size_t from) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        long polls = 0;
        if (std::sscanf(lines[i].c_str(), "C %*d %*d %*d %*u %ld", &polls) == 1) {
            return polls;
        }
    }
    return 0;
}

// What the game may poll past the place where a watch stops, as it leaves: far fewer than the
// longest pause a file may have.
constexpr long polls_to_leave = pause_polls_limit / 4;

struct tamper_case {
    const char* name;
    // Changes the lines; returns the line from which the next checkpoint names the stopping
    // place, or lines.size() when the file is refused before it plays.
    std::size_t (*change)(std::vector<std::string>& lines);
    const char* message;
};

// The input that ended a person's turn (the end button, the last input before a turn start),
// past the first turn: dropped or moved, that turn ends at another poll, or not at all.
std::size_t an_event_line(const std::vector<std::string>& lines) {
    for (std::size_t i = nth_line(lines, "C ", 1); i < lines.size(); ++i) {
        if (lines[i].compare(0, 2, "C ") != 0) {
            continue;
        }
        std::size_t j = i - 1;
        while (j > 0 && lines[j].compare(0, 2, "P ") == 0) {
            --j;
        }
        if (lines[j].find(" select+") != std::string::npos) {
            return j;
        }
    }
    return lines.size();
}

constexpr tamper_case tamper_cases[] = {
    {"a dropped input",
     [](std::vector<std::string>& lines) {
         std::size_t at = an_event_line(lines);
         lines.erase(lines.begin() + static_cast<long>(at));
         return at;
     },
     "does not match this program: they part at "},
    {"an input moved by 40 polls",
     [](std::vector<std::string>& lines) {
         std::size_t at = an_event_line(lines);
         long gap = 0;
         unsigned long ms = 0;
         char rest[256] = "";
         std::sscanf(lines[at].c_str(), "E %ld %lu%255[^\n]", &gap, &ms, rest);
         lines[at] = "E " + std::to_string(gap + 40) + " " + std::to_string(ms) + rest;
         return at;
     },
     "does not match this program: they part at "},
    // The watch stops where the pause should have ended, and so does the pause.
    {"a pause as long as a file may make it",
     [](std::vector<std::string>& lines) {
         std::size_t at = nth_line(lines, "C ", 2);
         while (at < lines.size() && lines[at].compare(0, 2, "P ") != 0) {
             ++at;
         }
         lines[at] = "P " + std::to_string(pause_polls_limit);
         return at;
     },
     "does not match this program: they part at "},
    {"a wrong checksum",
     [](std::vector<std::string>& lines) {
         std::size_t at = nth_line(lines, "C ", 3);
         int turn = 0, side = 0;
         long draws = 0, polls = 0;
         unsigned long sum = 0;
         std::sscanf(lines[at].c_str(), "C %d %d %ld %lu %ld", &turn, &side, &draws, &sum, &polls);
         lines[at] = "C " + std::to_string(turn) + " " + std::to_string(side) + " " +
                     std::to_string(draws) + " " + std::to_string(sum ^ 1) + " " +
                     std::to_string(polls);
         return at;
     },
     "does not match this program: they part at "},
    {"a file truncated in the middle of a line",
     [](std::vector<std::string>& lines) {
         std::size_t at = nth_line(lines, "C ", 4);
         std::string half = lines[at + 1].substr(0, lines[at + 1].size() / 2);
         lines.resize(at + 1);
         lines.push_back(half);
         // The cut line has no end: the reader drops it.
         return at;
     },
     "was cut short: it ends at "},
    {"another generator",
     [](std::vector<std::string>& lines) {
         lines[2] = "generator msvcrt-rand";
         return lines.size();
     },
     "another random generator"},
    {"another version",
     [](std::vector<std::string>& lines) {
         lines[0] = "corvanth-recording 3";
         return lines.size();
     },
     "made by another version of Corvanth (its format is 3, this program reads 1 to 2)"},
};

TEST_F(Watch, TamperedRecordingsStopAtTheirPlaceWithTheirMessage) {
    std::string file = record_storm_game(5, 0, 1, 1, 60000);
    ASSERT_FALSE(file.empty());
    long draws_after_game = random_draws;
    std::string original = file_text(file);
    ASSERT_EQ(watch(file, 8), "");
    for (const tamper_case& c : tamper_cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = lines_of(original);
        ASSERT_LT(an_event_line(lines), lines.size()) << "no turn ended by the end button";
        ASSERT_LT(nth_line(lines, "C ", 5), lines.size()) << "a game of fewer than five turns";
        std::size_t from = c.change(lines);
        std::string text = joined(lines);
        if (std::string(c.name).find("truncated") != std::string::npos) {
            text.pop_back();
        }
        std::string tampered = folder + "/tampered.rec";
        put_file(tampered, text);
        std::string message = watch(tampered, 8);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        if (from < lines.size()) {
            EXPECT_NE(message.find(place_of_checkpoint_after(lines, from)), std::string::npos)
                << message << " expected " << place_of_checkpoint_after(lines, from)
                << " from line " << from;
            EXPECT_LE(watch_polls(), polls_of_checkpoint_after(lines, from) + polls_to_leave);
        }
        EXPECT_EQ(random_draws, draws_after_game);
    }
}

// --- Hostile files --------------------------------------------------------------------------

struct hostile_case {
    const char* name;
    std::string text;
    const char* message;
};

TEST_F(Watch, HostileFilesAreRefusedWithAMessage) {
    std::string file = record_storm_game(3, 1, 1, 1, 400000);
    ASSERT_FALSE(file.empty());
    std::vector<std::string> lines = lines_of(file_text(file));
    // The header: five lines, then the game's text of as many lines as the fifth says.
    std::size_t game_lines = std::stoul(lines[4].substr(5));
    std::string head = joined({lines.begin(), lines.begin() + 5 + static_cast<long>(game_lines)});
    std::string bad_game = head;
    bad_game[bad_game.find("\nunits\n") + 8] ^= 1;
    std::string head_of = joined({lines.begin(), lines.begin() + 4});
    std::string head_1 = "corvanth-recording 1" + head.substr(head.find('\n'));
    std::string many_presses;
    for (std::size_t i = 0; i <= presses_per_poll_limit; ++i) {
        many_presses += i % 2 == 0 ? " a+" : " a-";
    }
    const hostile_case cases[] = {
        {"empty", "", "This recording is empty."},
        {"not a recording", std::string("PK\x03\x04 binary\n\n", 14),
         "This is not a Corvanth recording."},
        {"the header only", head, "cut short before its first turn"},
        {"cut in the header", head.substr(0, 60), "cut short before its game began"},
        {"cut in the game's text", head.substr(0, head.size() / 2),
         "cut short before its game began"},
        {"a damaged game", bad_game + "C 1 0 0 0 0\n", "start is damaged"},
        {"a game of a million lines", head_of + "game 1000000\n", "damaged (line 5)"},
        {"a held button out of range",
         joined({lines[0], lines[1], lines[2], "input 7 0 0 0"}) + "game 1\nx\n",
         "damaged (line 4)"},
        {"an unknown line", head + "C 1 0 0 0 0\nZ 1\n", "damaged (line"},
        {"a negative count", head + "P -5\n", "damaged (line"},
        {"a huge count", head + "P 99999999999999999999\n", "damaged (line"},
        {"a pause of more polls than any the game makes",
         head + "P " + std::to_string(pause_polls_limit + 1) + "\n", "damaged (line"},
        {"more presses in a poll than it brings", head + "E 1 0" + many_presses + "\n",
         "damaged (line"},
        {"an unknown event", head + "E 1 0 q12+\n", "damaged (line"},
        {"a button beyond the pad", head + "E 1 0 b300+\n", "damaged (line"},
        {"an unknown button", head + "E 1 0 start+\n", "damaged (line"},
        {"a button neither pressed nor released", head + "E 1 0 up\n", "damaged (line"},
        {"a sign alone", head + "E 1 0 +\n", "damaged (line"},
        {"the volume, which is never recorded", head + "E 1 0 volume-up+\n", "damaged (line"},
        {"a key code in version 2", head + "E 1 0 k273+\n", "damaged (line"},
        {"a button's name in version 1", head_1 + "E 1 0 up+\n", "damaged (line"},
        {"a key code beyond 511 in version 1", head_1 + "E 1 0 k512+\n", "damaged (line"},
        {"a joystick number from 32 in version 1", head_1 + "E 1 0 b32+\n", "damaged (line"},
        // Version 1 wrote the game's keys and every joystick number but the volume's.
        {"full screen's key in version 1", head_1 + "E 1 0 k292+\n", "damaged (line"},
        {"the volume's key in version 1", head_1 + "E 1 0 k280+\n", "damaged (line"},
        {"the volume's number in version 1", head_1 + "E 1 0 b16+\n", "damaged (line"},
        {"a key of no button in version 1", head_1 + "E 1 0 k97+\n", "damaged (line"},
        // Read, and left out: none of them is the game's.
        {"a number of no button in version 1",
         head_1 + "E 1 0 b1+ b8+ b31-\nC 1 0 0 0 0\nEND left 5\n", "does not match this program"},
        {"a line after the end", head + "C 1 0 0 0 0\nEND left 5\nP 1\n", "damaged (line"},
        {"a NUL in a number", head + std::string("P 1\0\n", 5), "damaged (line"},
        {"larger than 1 MB", head + std::string(recording_size_limit, 'P'), "too large"},
        {"a game that never matches", head + "C 1 0 0 0 0\nEND left 5\n",
         "does not match this program"},
        // A turn left open for 11.6 days: the recorder writes what the reader takes.
        {"the longest thinking the recorder's clock can give",
         head + events_line(1, 4294967295UL, " a+") + "C 1 0 0 0 0\nEND left 5\n",
         "does not match this program"},
        // A checksum fills 32 bits, more than a long holds on the handheld.
        {"the largest checksum", head + "C 1 0 0 4294967295 0\nEND left 5\n",
         "does not match this program"},
        {"a checksum beyond 32 bits", head + "C 1 0 0 4294967296 0\n", "damaged (line"},
    };
    long draws_before = random_draws;
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder + "/tampered.rec";
        put_file(path, c.text);
        std::string message = watch(path, 1);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(random_draws, draws_before);
    }
    EXPECT_NE(watch(folder + "/no such file.rec", 1).find("Cannot read the recording"),
              std::string::npos);
    // A fifo would hold the watch until something writes into it, a device for ever: neither is
    // opened to wait.
    std::string fifo = folder + "/fifo.rec";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        EXPECT_NE(watch(path, 1).find("is not a file"), std::string::npos);
    }
    std::remove(fifo.c_str());
}

// --- Recordings of version 1 ----------------------------------------------------------------

// Recorded by the program while its recordings kept key codes and joystick numbers: a person (the
// Dark) under a storm of keys and joystick numbers, some of them none of the game's (the
// diagonals, Start, the volume, "a"), against the computer, left with Escape at turn 3 as the
// Light moved.
const std::string version_1_file =
    std::string(CORVANTH_SOURCE_DIR) + "/tests/recordings/version-1.rec";

struct version_1_case {
    const char* name;
    // Words put at the end of every events line.
    const char* added;
};

// Such a file still plays to its end, every checkpoint matching. A joystick number that is none
// of the game's buttons, as its writer wrote them, does nothing in it.
TEST_F(Watch, ARecordingOfVersion1StillPlaysToItsEnd) {
    const version_1_case cases[] = {
        {"as it was recorded", ""},
        {"with numbers of no button added", " b1+ b1- b8+ b31-"},
    };
    std::vector<std::string> lines = lines_of(file_text(version_1_file));
    ASSERT_GT(lines.size(), 100u) << version_1_file;
    ASSERT_EQ(lines[0], "corvanth-recording 1");
    mkdir(folder.c_str(), 0777);
    long draws_before = random_draws;
    for (const version_1_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> changed = lines;
        for (std::string& line : changed) {
            if (line.compare(0, 2, "E ") == 0) {
                line += c.added;
            }
        }
        std::string path = folder + "/tampered.rec";
        put_file(path, joined(changed));
        int volume = sound_volume;
        bool fullscreen = requested_fullscreen;
        EXPECT_EQ(watch(path, 8), "");
        // Its last checkpoint: turn 3, the Light to move.
        EXPECT_EQ(turn_number, 3);
        EXPECT_EQ(current_player, side_light);
        EXPECT_EQ(sound_volume, volume);
        EXPECT_EQ(requested_fullscreen, fullscreen);
        EXPECT_EQ(random_draws, draws_before);
    }
}

// --- The message after a watch ----------------------------------------------------------------

struct dismiss_case {
    const char* name;
    // What is still set as the panel shows: the end button's action that started the watch from
    // the title page, a quit request.
    int action_before;
    int quit_before;
    void (*press)();
};

constexpr long panel_shown_for = 30;

const dismiss_case dismiss_cases[] = {
    {"(A)", action_none, 0, [] { script_tap_key(SDLK_z, panel_shown_for, 2); }},
    {"the end button", action_none, 0,
     [] { script_tap_button(joystick_select, panel_shown_for, 2); }},
    {"Escape", action_none, 0, [] { script_tap_key(SDLK_ESCAPE, panel_shown_for, 2); }},
    {"L and R", action_none, 0,
     [] {
         script_button(joystick_l, true, panel_shown_for);
         script_button(joystick_r, true, 1);
         script_button(joystick_l, false, 3);
         script_button(joystick_r, false, 1);
     }},
    {"Escape after the end button started the watch", action_end, 0,
     [] { script_tap_key(SDLK_ESCAPE, panel_shown_for, 2); }},
    {"(B) after a quit request", action_none, 1,
     [] { script_tap_key(SDLK_x, panel_shown_for, 2); }},
};

// A game after another (found by the round-trip fuzz target): the last game left more units to
// move than the new one's side has, which the start's text must not hold.
TEST_F(Watch, AGameAfterAnotherIsRecordedFromItsOwnStart) {
    units_to_move = board_cols * board_rows;
    std::string file = record_storm_game(5, 0, 1, 1, 3000);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(watch(file, 8), "");
}

// Left with Escape as the computer moved, both sides the computer's (found by the round-trip
// fuzz target): Escape came amid a pause of the computer's move, which went on after it. The
// watch goes on with it to where the game was left, not past the recording's pauses.
TEST_F(Watch, AGameLeftAsTheComputerMovesPlaysToWhereItWasLeft) {
    const std::string file =
        std::string(CORVANTH_SOURCE_DIR) + "/tests/recordings/left-as-the-computer-moves.rec";
    EXPECT_EQ(watch(file, 1), "");
    EXPECT_EQ(turn_number, 1);
}

// A refused recording's panel waits for the viewer, and goes with every key that leaves a watch:
// a viewer pressing Escape there must not wait for ever.
TEST_F(Watch, ItsMessageGoesWithAPressOrTheKeysThatLeave) {
    std::string path = folder + "/tampered.rec";
    put_file(path, "corvanth-recording 1\nZ 1\n");
    long saved_limit = poll_limit;
    for (const dismiss_case& c : dismiss_cases) {
        SCOPED_TRACE(c.name);
        clear_script();
        clear_input();
        action_button = c.action_before;
        quit_requested = c.quit_before;
        long pressed_at = polls_done + panel_shown_for;
        poll_limit = polls_done + 10000;
        c.press();
        watch_and_tell(path);
        EXPECT_GE(polls_done, pressed_at) << "the panel went before the press";
        EXPECT_LT(polls_done, poll_limit);
        EXPECT_EQ(quit_requested, 0);
        EXPECT_EQ(action_button, action_none);
    }
    poll_limit = saved_limit;
}

} // namespace
