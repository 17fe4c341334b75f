// The panels over the board: the turn banner, the victory panel and the unit stats, with their
// texts, positions, pauses and the waits for a fresh press.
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
#include "screens/banner.h"
#include "screens/panel.h"
#include "screens/stats.h"
#include "tests/support/ai_fixture.h"
#include "tests/support/harness.h"

namespace {

// top is a row of the page, not an offset into the panel: 96 lies 16 rows below the panel's upper
// edge at 80.
struct text_line {
    std::string text;
    int top;
};

// The panel as it must look, drawn pixel by pixel at the fixed place on a 320 x 240 page, with
// the expected lines rendered at their expected tops.
pixel_copy expected_panel(const std::vector<text_line>& lines) {
    // Converting back_buffer gives the page its size and pixel format, so pixel values can be
    // compared directly. Outside the panel the page keeps whatever back_buffer held at the call,
    // so callers compare only the area from 80,80 to 240,160.
    SDL_Surface* page = SDL_ConvertSurface(back_buffer, back_buffer->format, SDL_SWSURFACE);
    Uint32 white = SDL_MapRGB(page->format, 255, 255, 255);
    Uint32 black = SDL_MapRGB(page->format, 0, 0, 0);
    // Both bounds are inclusive: the panel is 161 by 81 pixels, and its border, one pixel wide,
    // belongs to it.
    for (int y = 80; y <= 160; ++y) {
        for (int x = 80; x <= 240; ++x) {
            bool border = x == 80 || x == 240 || y == 80 || y == 160;
            write_pixel(page, x, y, border ? black : white);
        }
    }
    for (const text_line& line : lines) {
        draw_text_centred(page, nullptr, line.text.c_str(), 160, line.top, 0, 3);
    }
    // The pixels are copied out before the page is freed, so the caller has no surface to release.
    pixel_copy copy = copy_pixels(page);
    SDL_FreeSurface(page);
    return copy;
}

// Takes a copy of back_buffer at the first poll at or after a chosen (virtual) time.
bool snapshot_due = false;
Uint32 snapshot_at = 0;
pixel_copy snapshot;
// The delay counts from the virtual time of this call, so call it just before the screen under
// test. Only one copy can be pending; a second call replaces the first.
void snapshot_later(Uint32 ms) {
    snapshot_due = true;
    snapshot_at = virtual_now + ms;
}
// When the game-over sound is first heard on some channel (virtual time).
bool gameover_heard = false;
// Means something only while gameover_heard is true. SetUp does not reset the pair, so a test that
// reads it clears the flag itself.
Uint32 gameover_heard_at = 0;
// Installed as poll_hook, so it sees the screen while the function under test is still waiting
// inside its own loop. Each half acts once and then stays quiet until its flag is set again.
void take_snapshot() {
    if (snapshot_due && virtual_now >= snapshot_at) {
        snapshot_due = false;
        snapshot = copy_pixels(back_buffer);
    }
    if (!gameover_heard) {
        for (int channel = 0; channel < MIX_CHANNELS; ++channel) {
            // Both checks are needed: a channel still reports its last chunk after the sound has
            // ended.
            if (Mix_Playing(channel) != 0 && Mix_GetChunk(channel) == sound_gameover) {
                gameover_heard = true;
                gameover_heard_at = virtual_now;
            }
        }
    }
}

struct Screens : ::testing::Test {
    void SetUp() override {
        start_headless_game(5);
        clear_input();
        make_plain_battlefield();
        put_unit(3, 3, dark_soldier);
        put_unit(16, 8, light_soldier);
        // Emptied so that the tests' check for a width of 320 shows that a copy was really taken,
        // and not left by an earlier test.
        snapshot = pixel_copy{};
        snapshot_due = false;
        poll_hook = take_snapshot;
    }
    void TearDown() override {
        release_plain_battlefield();
        stop_headless_game();
    }
};

TEST_F(Screens, PanelIsCentredOnTheBackBufferWhateverItsSize) {
    // The same blue and white values are probed on both surfaces, so this one has to encode
    // colours as back_buffer does.
    SDL_Surface* small = SDL_CreateRGBSurface(SDL_SWSURFACE, 200, 100, 16, 0, 0, 0, 0);
    Uint32 blue = colour_from_code(1);
    Uint32 white = colour_from_code(3);
    struct probe {
        int x;
        int y;
        Uint32 expected;
    };
    struct size_case {
        SDL_Surface* surface;
        std::vector<probe> probes;
    };
    // The probes take corners and edges, then pixels just inside and just outside. On the 200 x
    // 100 surface the centre is 100,50, so the panel spans 100 - 80 = 20 to 180 across and 50 - 40
    // = 10 to 90 down.
    const size_case cases[] = {
        {back_buffer,
         {{80, 80, 0},
          {240, 80, 0},
          {80, 160, 0},
          {240, 160, 0},
          {160, 80, 0},
          {80, 120, 0},
          {240, 120, 0},
          {160, 160, 0},
          {81, 81, white},
          {239, 159, white},
          {160, 120, white},
          {79, 80, blue},
          {241, 160, blue},
          {160, 79, blue},
          {160, 161, blue}}},
        {small,
         {{20, 10, 0},
          {180, 90, 0},
          {20, 90, 0},
          {180, 10, 0},
          {21, 11, white},
          {179, 89, white},
          {19, 10, blue},
          {181, 90, blue},
          {100, 9, blue},
          {100, 91, blue}}},
    };
    for (const size_case& c : cases) {
        clear_surface(c.surface, blue);
        SDL_Surface* program_buffer = back_buffer;
        // draw_panel takes no surface and draws on the global back_buffer, so that is swapped for
        // the call and put back at once, before the small surface is freed.
        back_buffer = c.surface;
        draw_panel();
        back_buffer = program_buffer;
        for (const probe& p : c.probes) {
            EXPECT_EQ(p.expected, read_pixel(c.surface, p.x, p.y))
                << c.surface->w << "x" << c.surface->h << " at " << p.x << "," << p.y;
        }
    }
    SDL_FreeSurface(small);
}

struct banner_case {
    const char* name;
    int dark_cpu;
    int light_cpu;
    int player;
    int turn;
    std::vector<text_line> lines;
};

TEST_F(Screens, TurnBannerNamesTheSideAndTurnAndPromptsOnlyAHuman) {
    const std::vector<banner_case> cases = {
        {"Dark human, turn 1",
         0,
         0,
         side_dark,
         1,
         {{"** The Dark **", 96}, {"Turn: 1", 120}, {"Press (A)", 144}}},
        {"Light human, turn 12",
         1,
         0,
         side_light,
         12,
         {{"-- The Light --", 96}, {"Turn: 12", 120}, {"Press (A)", 144}}},
        {"Dark computer, turn 3", 1, 0, side_dark, 3, {{"** The Dark **", 96}, {"Turn: 3", 120}}},
        {"Light computer, turn 7",
         0,
         1,
         side_light,
         7,
         {{"-- The Light --", 96}, {"Turn: 7", 120}}},
    };
    for (const banner_case& c : cases) {
        player_is_cpu[0] = c.dark_cpu;
        player_is_cpu[1] = c.light_cpu;
        current_player = c.player;
        turn_number = c.turn;
        // Only the side to move decides: in the second case the Dark is a computer, yet the Light
        // human must still get the prompt.
        bool human = player_is_cpu[c.player] == 0;
        clear_script();
        // Without this a case that took no copy would be compared with the previous case's
        // picture.
        snapshot = pixel_copy{};
        // The panel is up after the 150 ms pause; a human's banner ends with a tap later on.
        snapshot_later(400);
        if (human) {
            script_tap_key(SDLK_z, 600, 3);
        }
        Uint32 started = virtual_now;
        long first_poll = polls_done;
        show_turn_banner();
        Uint32 took = virtual_now - started;
        ASSERT_EQ(320, snapshot.w) << c.name;
        // A computer's banner stands from 150 to 900 ms, so the copy at 400 ms falls inside. Its
        // expected panel has no line at 144, so a prompt drawn there would fail the comparison.
        EXPECT_TRUE(same_area(expected_panel(c.lines), snapshot, 80, 80, 240, 160)) << c.name;
        if (human) {
            // The tap is pressed after 600 polls and held for 3, and the banner may not return
            // before its release: 600 + 3 = 603.
            EXPECT_GE(polls_done - first_poll, 603) << c.name;
        } else {
            // 150 ms, then 750 ms, and no input asked for.
            EXPECT_GE(took, 900u) << c.name;
            // The upper bound shows that the banner ended by itself, as no key is scripted for a
            // computer.
            EXPECT_LT(took, 960u) << c.name;
        }
        // The board is drawn again over the panel.
        EXPECT_FALSE(same_area(expected_panel(c.lines), copy_pixels(back_buffer), 80, 80, 240, 160))
            << c.name;
    }
}

TEST_F(Screens, AHeldButtonDoesNotDismissABannerButAFreshBDoes) {
    player_is_cpu[0] = 0;
    player_is_cpu[1] = 1;
    long first_poll = polls_done;
    // Script delays add up: the held key is let go at poll 700, the other is pressed 100 polls
    // later and released after 2 more, which makes 802. Accepting the held key would return far
    // sooner.
    script_key(SDLK_z, true, 0);
    script_key(SDLK_z, false, 700);
    script_tap_key(SDLK_x, 100, 2);
    show_turn_banner();
    EXPECT_GE(polls_done - first_poll, 802);
    EXPECT_LT(polls_done - first_poll, 810);
    // The press that closed the banner must not leave an action behind for the board.
    EXPECT_EQ(0, action_button);
}

TEST_F(Screens, VictoryPanelWaitsForAPressEvenBetweenTwoComputers) {
    struct victory_case {
        int winner;
        const char* side_line;
    };
    const victory_case cases[] = {{side_dark, "** The Dark **"}, {side_light, "-- The Light --"}};
    for (const victory_case& c : cases) {
        player_is_cpu[0] = 1;
        player_is_cpu[1] = 1;
        winner = c.winner;
        clear_script();
        long first_poll = polls_done;
        // Late enough to be past the 350 ms pause, while the tap that closes the panel is still
        // thousands of polls away.
        snapshot_later(1000);
        script_tap_key(SDLK_x, 30000, 2);
        // Silences every channel before the flag is cleared, or the sound of the previous case
        // could be taken for this one's.
        Mix_HaltChannel(-1);
        gameover_heard = false;
        Uint32 started = virtual_now;
        show_victory();
        EXPECT_GE(polls_done - first_poll, 30002);
        EXPECT_GE(virtual_now - started, 350u);
        // Heard once the panel is up, after the 350 ms pause.
        ASSERT_TRUE(gameover_heard) << "the game-over sound";
        EXPECT_GE(gameover_heard_at - started, 350u) << "the game-over sound";
        EXPECT_LT(gameover_heard_at - started, 400u) << "the game-over sound";
        ASSERT_EQ(320, snapshot.w);
        // There is no prompt line here although the panel waits for a press, so any text at 144
        // would fail the comparison.
        pixel_copy expected = expected_panel({{c.side_line, 96}, {"Are Victorious!", 120}});
        EXPECT_TRUE(same_area(expected, snapshot, 80, 80, 240, 160)) << c.side_line;
        // The panel stays in back_buffer.
        pixel_copy after = copy_pixels(back_buffer);
        EXPECT_TRUE(same_area(expected, after, 80, 80, 240, 160)) << c.side_line;
    }
}

// moves_left is kept apart from the type because the panel must print the cell's current value as
// it is, even the -1 of move_over.
struct stats_case {
    const char* name;
    int type;
    int moves_left;
    std::vector<text_line> lines;
};

TEST_F(Screens, StatsShowTheCellsOwnValues) {
    const std::vector<stats_case> cases = {
        {"a Dark Mage that has not moved",
         dark_mage,
         1,
         {{"Dark Mage", 84},
          {"Attack: 3", 108},
          {"Defence: 2", 120},
          {"Movement: 1", 132},
          {"Attack Range: 3", 144}}},
        {"a Light Soldier whose move is over, seen by the Dark",
         light_soldier,
         move_over,
         {{"Light Soldier", 84},
          {"Attack: 1", 108},
          {"Defence: 2", 120},
          {"Movement: -1", 132},
          {"Attack Range: 1", 144}}},
        {"a Dark Archer with no steps left",
         dark_archer,
         0,
         {{"Dark Archer", 84},
          {"Attack: 2", 108},
          {"Defence: 1", 120},
          {"Movement: 0", 132},
          {"Attack Range: 3", 144}}},
    };
    for (const stats_case& c : cases) {
        put_unit(7, 7, c.type);
        // Written after put_unit, so that the case's value is the one that stands in the cell.
        board[7][7].moves_left = c.moves_left;
        clear_script();
        long first_poll = polls_done;
        // The (B) that opened the panel is still held: it must be let go, then pressed anew.
        script_key(SDLK_x, true, 0);
        script_key(SDLK_x, false, 300);
        // The delay runs from the release before it: 300 + 200 + 2 = 502 polls, the least the
        // panel may take.
        script_tap_key(SDLK_z, 200, 2);
        snapshot_later(1000);
        Uint32 started = virtual_now;
        show_unit_stats(7, 7);
        EXPECT_GE(virtual_now - started, 150u) << c.name;
        EXPECT_GE(polls_done - first_poll, 502) << c.name;
        ASSERT_EQ(320, snapshot.w) << c.name;
        EXPECT_TRUE(same_area(expected_panel(c.lines), snapshot, 80, 80, 240, 160)) << c.name;
        // Looking at a unit must not cost it its move.
        EXPECT_EQ(c.moves_left, board[7][7].moves_left) << c.name;
    }
}

} // namespace
