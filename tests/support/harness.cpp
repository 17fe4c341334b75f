#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <unistd.h>

#include "battle/music.h"
#include "resources/sound.h"
#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/stop.h"

void use_headless_drivers() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

std::string enter_fresh_directory(bool with_data) {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/corvanth-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary directory";
        return "";
    }
    std::string directory(buffer.data());
    if (with_data) {
        std::string data = std::string(CORVANTH_SOURCE_DIR) + "/Data";
        EXPECT_EQ(0, symlink(data.c_str(), (directory + "/Data").c_str()));
    }
    EXPECT_EQ(0, chdir(directory.c_str()));
    return directory;
}

const std::vector<std::string> expected_log_header = {
    "Corvanth Halvex",
    "----------------------------",
    "Version : 0.1, Started : 21.01.08",
    "Author : Tobrin. SDL GP2X adaption by Vessany",
    "----------------------------",
    "",
};

std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

Uint32 virtual_now = 0;
Uint32 virtual_step = 1;
Uint32 virtual_slept = 0;

Uint32 virtual_ticks() {
    virtual_now += virtual_step;
    return virtual_now;
}

void virtual_sleep(Uint32 ms) {
    virtual_now += ms;
    virtual_slept += ms;
}

namespace {

struct scripted {
    SDL_Event event;
    long due_poll;
};

std::deque<scripted> script;
long last_due = 0;
bool limit_reported = false;

std::vector<int> draw_script;
std::size_t draw_position = 0;
int draw_count = 0;

int scripted_draw() {
    ++draw_count;
    if (draw_position < draw_script.size()) {
        return draw_script[draw_position++];
    }
    return std::rand();
}

int counting_rand() {
    ++draw_count;
    return std::rand();
}

unsigned fixed_seed = 1;
unsigned fixed_seed_source() {
    return fixed_seed;
}

// Past the poll limit: Escape held, and "z" pressed and released over and over, which ends the
// title menu, a game, a banner, a panel and the credits page alike.
int escape_hatch(SDL_Event* event) {
    static unsigned phase = 0;
    if (!limit_reported) {
        limit_reported = true;
        ADD_FAILURE() << "the game was still waiting for input after " << poll_limit << " polls";
    }
    SDL_Event e{};
    switch (phase++ % 3) {
    case 0:
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_ESCAPE;
        break;
    case 1:
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_z;
        break;
    default:
        e.type = SDL_KEYUP;
        e.key.keysym.sym = SDLK_z;
        break;
    }
    *event = e;
    return 1;
}

} // namespace

long polls_done = 0;
poll_hook_fn poll_hook = nullptr;
long poll_limit = 200000000;

void script_event(const SDL_Event& event, int after_polls) {
    long base = script.empty() ? polls_done : std::max(last_due, polls_done);
    last_due = base + after_polls;
    script.push_back({event, last_due});
}

void script_key(SDLKey key, bool down, int after_polls) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    script_event(e, after_polls);
}

void script_button(int button, bool down, int after_polls) {
    SDL_Event e{};
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.type = e.type;
    e.jbutton.which = 0;
    e.jbutton.button = static_cast<Uint8>(button);
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    script_event(e, after_polls);
}

void script_tap_key(SDLKey key, int after_polls, int gap) {
    script_key(key, true, after_polls);
    script_key(key, false, gap);
}

void script_tap_button(int button, int after_polls, int gap) {
    script_button(button, true, after_polls);
    script_button(button, false, gap);
}

bool script_empty() {
    return script.empty();
}

void clear_script() {
    script.clear();
    last_due = polls_done;
}

int scripted_events(SDL_Event* event) {
    if (!script.empty() && script.front().due_poll <= polls_done) {
        *event = script.front().event;
        script.pop_front();
        return 1;
    }
    // Past the limit every poll gets one event of the escape hatch, and then ends as usual.
    static bool hatch_delivered = false;
    if (polls_done >= poll_limit && script.empty() && !hatch_delivered) {
        hatch_delivered = true;
        return escape_hatch(event);
    }
    hatch_delivered = false;
    ++polls_done;
    if (poll_hook != nullptr) {
        poll_hook();
    }
    return 0;
}

void use_virtual_sources(unsigned seed) {
    virtual_now = 0;
    virtual_step = 1;
    virtual_slept = 0;
    polls_done = 0;
    stop_requested = 0;
    limit_reported = false;
    clear_script();
    tick_source = virtual_ticks;
    event_source = scripted_events;
    sleep_source = virtual_sleep;
    fixed_seed = seed;
    seed_source = fixed_seed_source;
    random_source = counting_rand;
    draw_script.clear();
    draw_position = 0;
    draw_count = 0;
}

void use_scripted_draws(const std::vector<int>& draws) {
    draw_script = draws;
    draw_position = 0;
    draw_count = 0;
    random_source = scripted_draw;
}

int draws_made() {
    return draw_count;
}

std::string start_headless_game(unsigned seed) {
    use_headless_drivers();
    std::string directory = enter_fresh_directory(true);
    use_virtual_sources(seed);
    // Each game in a test process starts as a fresh program would: nothing held, the cursor
    // home, the volume at its start value.
    clear_input();
    cursor_col = 0;
    cursor_row = 0;
    sound_volume = volume_start;
    startup_game();
    return directory;
}

void use_real_sources() {
    tick_source = SDL_GetTicks;
    event_source = SDL_PollEvent;
    sleep_source = SDL_Delay;
}

void stop_headless_game() {
    shutdown_game();
    clear_script();
    poll_hook = nullptr;
    use_real_sources();
}
