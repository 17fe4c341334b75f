// The credits page: what it shows, and that only a fresh (A) ends it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/draw.h"
#include "platform/input.h"
#include "platform/text.h"
#include "resources/catalogue.h"
#include "screens/credits.h"
#include "tests/support/ai_fixture.h"
#include "tests/support/harness.h"

namespace {

struct CreditsPage : ::testing::Test {
    void SetUp() override { start_headless_game(4); }
    void TearDown() override { stop_headless_game(); }
};

long snapshot_poll = -1;
pixel_copy snapshot;
void take_snapshot() {
    if (polls_done == snapshot_poll) {
        snapshot = copy_pixels(back_buffer);
    }
}

TEST_F(CreditsPage, ShowsThePictureAndFourLinesUntilAFreshA) {
    // The (A) that opened the page is still held.
    action_button = action_confirm;
    script_key(SDLK_z, false, 50);
    script_tap_key(SDLK_x, 50, 2);
    script_tap_key(SDLK_z, 50, 2);
    snapshot_poll = polls_done + 120;
    poll_hook = take_snapshot;
    long first_poll = polls_done;
    show_credits();
    // The release of the held (A) at 50 and the (B) at 100 leave it open; the (A) at 150 ends it.
    EXPECT_GE(polls_done - first_poll, 152);
    EXPECT_LE(polls_done - first_poll, 154);

    SDL_Surface* page = SDL_ConvertSurface(back_buffer, back_buffer->format, SDL_SWSURFACE);
    Uint32 white = SDL_MapRGB(page->format, 255, 255, 255);
    SDL_FillRect(page, nullptr, white);
    copy_region(tile_sheet, page, 81, 0, 60, 20, 205, 64);
    const std::vector<std::pair<const char*, int>> lines = {
        {"By Tobrin", 120},
        {"SDL and GP2X version by Vessany", 135},
        {"Music by Merrow", 150},
        {"Press (A) to continue", 200},
    };
    for (const auto& line : lines) {
        draw_text_centred(page, nullptr, line.first, 160, line.second, 0, 3);
    }
    pixel_copy expected = copy_pixels(page);
    SDL_FreeSurface(page);
    ASSERT_EQ(320, snapshot.w);
    EXPECT_TRUE(same_area(expected, snapshot, 0, 0, 319, 239));
    EXPECT_TRUE(same_area(expected, copy_pixels(back_buffer), 0, 0, 319, 239));
}

} // namespace
