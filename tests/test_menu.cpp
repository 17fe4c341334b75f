// The title menu (flow/menu.cpp) over the title page: stepping through the options with (B),
// confirming with (A), the chains sound, the way to the credits and back, and the quit request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "battle/model.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/text.h"
#include "flow/menu.h"
#include "screens/title.h"
#include "tests/support/ai_fixture.h"
#include "tests/support/harness.h"

namespace {

// Runs the title menu on scripted input and checks three results: the pages it showed, the chains
// sounds it started and the values it left in player_is_cpu. The fixture builds a reference
// picture of the band for each option, then installs watch_menu as the poll hook. While
// run_title_menu runs, the hook compares back_buffer with those references and logs page changes
// in pages_seen. A test must queue its whole script before that call, and a test that runs the
// menu repeatedly has to clear the script, the log and the channels between runs.
constexpr int credits_shown = -1;
// Kept apart from the option indices and credits_shown, so an unrecognised page enters pages_seen
// as an entry of its own and fails the list comparison.
constexpr int nothing_known = -2;

// The options band (80..239, 210..229) as each option must show it over the title picture.
std::vector<pixel_copy> expected_bands;

void make_expected_bands() {
    expected_bands.clear();
    for (int option = 0; option < menu_option_count; ++option) {
        // Converting to the format of back_buffer lets raw pixel values be compared later. A fresh
        // copy per option keeps the previous strip out of the next reference.
        SDL_Surface* page = SDL_ConvertSurface(title_picture, back_buffer->format, SDL_SWSURFACE);
        // The strip stacks the options 20 rows apart: option 3 is read from row 60 and lands on
        // columns 80 to 239, rows 210 to 229.
        copy_region(options_strip, page, 0, option * 20, 80, 210, 160, 20);
        expected_bands.push_back(copy_pixels(page));
        SDL_FreeSurface(page);
    }
}

// Which option back_buffer shows; credits_shown for the white credits page.
bool band_shows(const pixel_copy& expected) {
    for (int y = 210; y <= 229; ++y) {
        for (int x = 80; x <= 239; ++x) {
            if (pixel_at(expected, x, y) != read_pixel(back_buffer, x, y)) {
                return false;
            }
        }
    }
    return true;
}

// Bands are tried first, and the first match wins. The white test reads just two opposite corners,
// so it serves only as a fallback.
int shown_option() {
    for (int option = 0; option < menu_option_count; ++option) {
        if (band_shows(expected_bands[static_cast<std::size_t>(option)])) {
            return option;
        }
    }
    Uint32 white = SDL_MapRGB(back_buffer->format, 255, 255, 255);
    if (read_pixel(back_buffer, 0, 0) == white && read_pixel(back_buffer, 319, 239) == white) {
        return credits_shown;
    }
    return nothing_known;
}

// The pages seen, one entry per change; sounds are held paused so that each stays on its
// channel and can be counted afterwards.
std::vector<int> pages_seen;
void watch_menu() {
    Mix_Pause(-1);
    int page = shown_option();
    // Only neighbouring repeats are merged, so coming back to option 0 after a full cycle adds a
    // second 0.
    if (pages_seen.empty() || pages_seen.back() != page) {
        pages_seen.push_back(page);
    }
}

int chains_sounds() {
    int count = 0;
    for (int channel = 0; channel < MIX_CHANNELS; ++channel) {
        // A paused channel still counts as playing in SDL_mixer, which keeps the held sounds
        // countable. Mix_GetChunk alone would not do, since it can return a chunk that has already
        // finished.
        if (Mix_Playing(channel) != 0 && Mix_GetChunk(channel) == sound_chains) {
            ++count;
        }
    }
    return count;
}

struct TitleMenu : ::testing::Test {
    void SetUp() override {
        start_headless_game(3);
        // The program clears the input after the menu; a test starts from a clear state too.
        clear_input();
        // Needs title_picture, options_strip and back_buffer, so it has to come after the game has
        // started.
        make_expected_bands();
        Mix_HaltChannel(-1);
        pages_seen.clear();
        poll_hook = watch_menu;
    }
    void TearDown() override {
        Mix_HaltChannel(-1);
        stop_headless_game();
    }
};

// shown_option returns the first matching band, so two equal bands would hide the later option
// from the other tests.
TEST_F(TitleMenu, TheSixBandsDiffer) {
    for (int a = 0; a < menu_option_count; ++a) {
        for (int b = a + 1; b < menu_option_count; ++b) {
            EXPECT_FALSE(same_area(expected_bands[static_cast<std::size_t>(a)],
                                   expected_bands[static_cast<std::size_t>(b)], 80, 210, 239, 229))
                << a << " and " << b;
        }
    }
}

TEST_F(TitleMenu, SixBPressesCycleBackToTheFirstOptionWithSixChains) {
    for (int press = 0; press < 6; ++press) {
        script_tap_key(SDLK_x, 10, 3);
    }
    script_tap_key(SDLK_z, 10, 3);
    // Both entries start at 1, so the zeros expected below must have been written by the menu.
    player_is_cpu[0] = 1;
    player_is_cpu[1] = 1;
    run_title_menu();
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 0}), pages_seen);
    EXPECT_EQ(6, chains_sounds());
    EXPECT_EQ(0, player_is_cpu[0]);
    EXPECT_EQ(0, player_is_cpu[1]);
    EXPECT_EQ(0, shown_option());
}

TEST_F(TitleMenu, AHeldBMovesOnByOneOptionOnly) {
    script_button(joystick_b, true, 5);
    // The release is scripted apart from the press and with a far larger count, so the menu sees B
    // down for a long stretch; a repeat would add further pages and sounds.
    script_button(joystick_b, false, 200);
    script_tap_button(joystick_a, 10, 3);
    run_title_menu();
    EXPECT_EQ((std::vector<int>{0, 1}), pages_seen);
    EXPECT_EQ(1, chains_sounds());
    EXPECT_EQ(0, player_is_cpu[0]);
    EXPECT_EQ(1, player_is_cpu[1]);
}

TEST_F(TitleMenu, AOnEachOptionSetsWhoPlays) {
    struct option_case {
        int option;
        int dark;
        int light;
    };
    // Option 4 is left out because it opens the credits instead of ending the menu. Option 5
    // leaves -1 in the first entry and 0 in the second.
    const option_case cases[] = {
        {0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 1, 1}, {5, -1, 0},
    };
    for (const option_case& c : cases) {
        clear_script();
        pages_seen.clear();
        for (int press = 0; press < c.option; ++press) {
            script_tap_key(SDLK_x, 5, 2);
        }
        script_tap_key(SDLK_z, 5, 2);
        // 7 is none of the expected results, so an entry the menu failed to write shows up.
        player_is_cpu[0] = 7;
        player_is_cpu[1] = 7;
        run_title_menu();
        EXPECT_EQ(c.dark, player_is_cpu[0]) << "option " << c.option;
        EXPECT_EQ(c.light, player_is_cpu[1]) << "option " << c.option;
        EXPECT_EQ(c.option, pages_seen.back()) << "option " << c.option;
        EXPECT_EQ(c.option, chains_sounds()) << "option " << c.option;
        // The sounds are still held on their channels; without this, the one chain of option 1
        // would be added to the two of option 2 and give 3.
        Mix_HaltChannel(-1);
        clear_input();
    }
}

TEST_F(TitleMenu, CreditsReturnToTheFirstOptionAndASecondAStartsAGameForTwo) {
    for (int press = 0; press < 4; ++press) {
        script_tap_key(SDLK_x, 5, 2);
    }
    script_tap_key(SDLK_z, 5, 2);
    // On the credits page: (B) does nothing, (A) leaves.
    script_tap_key(SDLK_x, 20, 2);
    script_tap_key(SDLK_z, 20, 2);
    // The A before this one only leaves the credits; this one confirms option 0, which the menu
    // shows again.
    script_tap_key(SDLK_z, 20, 2);
    player_is_cpu[0] = 1;
    player_is_cpu[1] = 1;
    run_title_menu();
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, credits_shown, 0}), pages_seen);
    EXPECT_EQ(0, player_is_cpu[0]);
    EXPECT_EQ(0, player_is_cpu[1]);
    // Four steps lead to option 4, so the B pressed on the credits page must not add a fifth
    // sound.
    EXPECT_EQ(4, chains_sounds());
}

TEST_F(TitleMenu, AQuitRequestLeavesWithTheLightsEntryUntouched) {
    struct quit_case {
        int light_before;
        bool tab_first;
    };
    // Starting the second entry at both 1 and 0 tells an untouched value from one the menu
    // overwrites with a constant.
    for (quit_case c : {quit_case{1, false}, quit_case{0, false}, quit_case{1, true}}) {
        clear_script();
        clear_input();
        pages_seen.clear();
        if (c.tab_first) {
            // Select does nothing on the title screen.
            script_tap_key(SDLK_TAB, 5, 2);
        }
        script_key(SDLK_ESCAPE, true, 10);
        player_is_cpu[0] = 1;
        player_is_cpu[1] = c.light_before;
        run_title_menu();
        EXPECT_EQ(-1, player_is_cpu[0]);
        EXPECT_EQ(c.light_before, player_is_cpu[1]);
        EXPECT_EQ(1, quit_requested) << "the request is left for the outer loop";
        EXPECT_EQ((std::vector<int>{0}), pages_seen);
    }
}

} // namespace
