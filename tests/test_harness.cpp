// The headless core through the harness: scripted events arrive at the poll they are due, the
// draws come from the script first, the poll limit ends every loop, one event a poll.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/random.h"
#include "tests/support/harness.h"

TEST(Harness, ScriptedEventsArriveAtTheirPoll) {
    use_headless_sources(1);
    script_tap_key(SDLK_z, 2, 3);
    SDL_Event e;
    std::vector<long> arrivals;
    for (int poll = 0; poll < 8; ++poll) {
        while (scripted_events(&e) == 1) {
            arrivals.push_back(polls_done);
        }
    }
    ASSERT_EQ(2u, arrivals.size());
    EXPECT_EQ(2, arrivals[0]);
    EXPECT_EQ(5, arrivals[1]);
}

TEST(Harness, ScriptedDrawsComeFirst) {
    use_headless_sources(1);
    use_scripted_draws({7, 3});
    EXPECT_EQ(7, draw_random());
    EXPECT_EQ(3, draw_random());
    EXPECT_EQ(2, draws_made());
}

// Past the limit the hatch still ends every poll, so that poll_input returns and the game's
// loops see Escape and "z".
TEST(Harness, PastThePollLimitEveryPollEnds) {
    use_headless_sources(1);
    long saved_limit = poll_limit;
    poll_limit = 3;
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        SDL_Event e;
        for (int poll = 0; poll < 10; ++poll) {
            int delivered = 0;
            while (scripted_events(&e) == 1) {
                ASSERT_LT(++delivered, 2) << "a poll that never ends";
            }
        }
    }
    poll_limit = saved_limit;
    EXPECT_EQ(1, failures.size());
    EXPECT_EQ(10, polls_done);
}

// The input of the replay tool and the benchmarks: next_event is asked once at the start of each
// poll, and a poll hands out one event at most, so a press and its release reach different
// passes.
int asked = 0;
bool press_then_release(SDL_Event* event) {
    ++asked;
    if (asked > 2) {
        return false;
    }
    *event = key_event(SDLK_z, asked == 1);
    return true;
}

TEST(Harness, OneEventPerPollAsksOncePerPoll) {
    asked = 0;
    next_event = press_then_release;
    SDL_Event e;
    std::vector<int> per_poll;
    std::vector<Uint8> types;
    for (int poll = 0; poll < 4; ++poll) {
        int delivered = 0;
        while (one_event_per_poll(&e) == 1) {
            ASSERT_LT(++delivered, 2) << "two events in one poll";
            types.push_back(e.type);
        }
        per_poll.push_back(delivered);
    }
    next_event = nullptr;
    EXPECT_EQ((std::vector<int>{1, 1, 0, 0}), per_poll);
    EXPECT_EQ((std::vector<Uint8>{SDL_KEYDOWN, SDL_KEYUP}), types);
    EXPECT_EQ(4, asked) << "asked once per poll";
}
