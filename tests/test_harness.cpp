// The harness itself: scripted events arrive at the poll they are due, the virtual clock moves.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/random.h"
#include "tests/support/harness.h"

TEST(Harness, ScriptedEventsArriveAtTheirPoll) {
    use_virtual_sources(1);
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
    use_virtual_sources(1);
    use_scripted_draws({7, 3});
    EXPECT_EQ(7, draw_random());
    EXPECT_EQ(3, draw_random());
    EXPECT_EQ(2, draws_made());
}

// Past the limit the hatch still ends every poll, so that poll_input returns and the game's
// loops see Escape and "z".
TEST(Harness, PastThePollLimitEveryPollEnds) {
    use_virtual_sources(1);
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
