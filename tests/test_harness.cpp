// The harness itself: scripted events arrive at the poll they are due, the virtual clock moves.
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
