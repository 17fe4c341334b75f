// Every wait for a person rests between its polls: the title menu, the credits, the turn
// banner, the victory and stats panels and a human's turn look at the input every 8 ms of
// virtual time and sleep in between, never spinning and never leaving a gap over 10 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "battle/model.h"
#include "flow/turn.h"
#include "platform/input.h"
#include "screens/banner.h"
#include "screens/credits.h"
#include "screens/stats.h"
#include "flow/menu.h"
#include "screens/title.h"
#include "tests/support/ai_fixture.h"
#include "tests/support/harness.h"

namespace {

// The virtual time at the end of every poll.
std::vector<Uint32> poll_times;
void record_poll_time() {
    poll_times.push_back(virtual_now);
}

struct waiting_case {
    const char* name;
    // Scripts what ends the wait after the given number of polls, then waits.
    void (*wait)(int after_polls);
};

void tap_z_later(int after_polls) {
    script_tap_key(SDLK_z, after_polls, 2);
}

const waiting_case waiting_cases[] = {
    {"title menu",
     [](int after) {
         tap_z_later(after);
         run_title_menu();
     }},
    {"credits page",
     [](int after) {
         tap_z_later(after);
         show_credits();
     }},
    {"turn banner of a human",
     [](int after) {
         player_is_cpu[0] = 0;
         current_player = side_dark;
         tap_z_later(after);
         show_turn_banner();
     }},
    {"victory panel",
     [](int after) {
         winner = side_light;
         tap_z_later(after);
         show_victory();
     }},
    {"unit stats",
     [](int after) {
         put_unit(4, 4, dark_knight);
         tap_z_later(after);
         show_unit_stats(4, 4);
     }},
    {"a human's turn on the board",
     [](int after) {
         player_is_cpu[0] = 0;
         player_is_cpu[1] = 0;
         // The Dark's banner first, past its pause; then the board waits until Escape ends the
         // game.
         tap_z_later(30);
         script_key(SDLK_ESCAPE, true, after);
         run_game();
     }},
};

class Waiting : public ::testing::Test {
  protected:
    void SetUp() override {
        start_headless_game(3);
        make_plain_battlefield();
        poll_hook = record_poll_time;
    }
    void TearDown() override {
        release_plain_battlefield();
        stop_headless_game();
    }
};

TEST_F(Waiting, EveryWaitForAPersonPollsEvery8MsAndSleepsBetween) {
    // Past the screens' own pauses (150 and 350 ms), the rest of the wait is for the person.
    constexpr int settled = 60;
    constexpr int waited = 400;
    for (const waiting_case& c : waiting_cases) {
        SCOPED_TRACE(c.name);
        clear_script();
        clear_input();
        poll_times.clear();
        Uint32 slept_before = virtual_slept;
        c.wait(waited);
        ASSERT_GT(poll_times.size(), static_cast<std::size_t>(waited));
        Uint32 longest = 0;
        Uint32 shortest = 0xFFFFFFFFu;
        for (std::size_t n = settled + 1; n < static_cast<std::size_t>(waited); ++n) {
            Uint32 gap = poll_times[n] - poll_times[n - 1];
            longest = std::max(longest, gap);
            shortest = std::min(shortest, gap);
        }
        EXPECT_LE(longest, 10u) << "the input is looked at at least every 10 ms";
        EXPECT_GE(shortest, poll_rest_ms) << "a rest between every two polls";
        EXPECT_GE(virtual_slept - slept_before, (waited - settled) * poll_rest_ms);
    }
}

} // namespace
