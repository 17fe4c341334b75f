// The window: the scale that fits the desktop, every game pixel a block of the window, frames
// presented only when they changed, F11 to full screen and back, and an uncovered window shown
// again.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/window.h"
#include "tests/support/flip_watch.h"
#include "tests/support/harness.h"

namespace {

int flips = 0;

} // namespace

// Every flip of the game goes through here, so that the tests can tell a frame presented again
// from one left alone.
void count_flip(SDL_Surface*) {
    ++flips;
}
CORVANTH_WATCH_FLIPS(count_flip)

namespace {

struct fit_case {
    int width, height, percent, scale;
};

TEST(FittingScale, IsTheLargestWholeScaleThatFits) {
    constexpr fit_case cases[] = {
        {1920, 1080, 85, 3},  // 720 <= 918 < 960
        {1280, 1024, 85, 3},  // 720 <= 870 < 960
        {1366, 768, 85, 2},   // 480 <= 652 < 720
        {3840, 2160, 85, 7},  // 1680 <= 1836 < 1920
        {320, 240, 85, 1},    // too small for 1: still 1
        {0, 0, 85, 1},        // unknown desktop
        {1000, 2160, 85, 3},  // a tall screen: the width decides
        {1280, 1024, 100, 4}, // full screen: 1280 x 960 of 1280 x 1024
        {1920, 1080, 100, 4}, // 1280 x 960 of 1920 x 1080
        {960, 720, 100, 3},   // exactly
    };
    for (const fit_case& c : cases) {
        EXPECT_EQ(c.scale, fitting_scale(c.width, c.height, c.percent))
            << c.width << " x " << c.height << " at " << c.percent << " %";
    }
}

Uint16 game_pixel(int x, int y, int seed) {
    return static_cast<Uint16>((x * 7 + y * 131 + seed * 977) & 0xFFFF);
}

// A picture in which every pixel differs from its neighbours, so that any misplaced block shows.
void draw_pattern(int seed) {
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            write_pixel(back_buffer, x, y, game_pixel(x, y, seed));
        }
    }
}

Uint16 screen_pixel(int x, int y) {
    const Uint8* row =
        static_cast<const Uint8*>(screen_surface->pixels) + y * screen_surface->pitch;
    return reinterpret_cast<const Uint16*>(row)[x];
}

// Pixels of the screen that are not the game pixel of the pattern they should show.
int misplaced_pixels(int seed) {
    int n = shown_scale();
    int left = (screen_surface->w - screen_width * n) / 2;
    int top = (screen_surface->h - screen_height * n) / 2;
    int wrong = 0;
    for (int y = 0; y < screen_height * n; ++y) {
        for (int x = 0; x < screen_width * n; ++x) {
            if (screen_pixel(left + x, top + y) != game_pixel(x / n, y / n, seed)) {
                ++wrong;
            }
        }
    }
    return wrong;
}

class Window : public ::testing::Test {
  protected:
    void start(int scale) {
        requested_scale = scale;
        requested_fullscreen = false;
        start_headless_game(1);
        flips = 0;
    }
    void TearDown() override {
        if (screen_surface != nullptr) {
            stop_headless_game();
        }
        requested_scale = 0;
        requested_fullscreen = false;
    }
};

TEST_F(Window, AtScaleOneTheGameDrawsIntoTheWindowItselfAsBefore) {
    // Under the dummy driver the desktop's size is unknown, so the fitted scale is 1.
    for (int scale : {0, 1}) {
        start(scale);
        EXPECT_EQ(screen_surface, back_buffer) << "scale " << scale;
        EXPECT_EQ(320, screen_surface->w);
        EXPECT_EQ(240, screen_surface->h);
        EXPECT_EQ(1, shown_scale());
        stop_headless_game();
    }
}

TEST_F(Window, EveryGamePixelIsABlockOfTheWindow) {
    for (int scale : {2, 3, 8}) {
        start(scale);
        ASSERT_NE(screen_surface, back_buffer) << "a separate 320 x 240 buffer";
        EXPECT_EQ(320, back_buffer->w);
        EXPECT_EQ(240, back_buffer->h);
        EXPECT_EQ(16, back_buffer->format->BitsPerPixel);
        EXPECT_EQ(320 * scale, screen_surface->w);
        EXPECT_EQ(240 * scale, screen_surface->h);
        draw_pattern(scale);
        present_frame();
        EXPECT_EQ(0, misplaced_pixels(scale)) << "scale " << scale;
        stop_headless_game();
    }
}

TEST_F(Window, AnUnchangedFrameIsNotPresentedAgain) {
    for (int scale : {1, 3}) {
        start(scale);
        draw_pattern(1);
        present_frame();
        EXPECT_EQ(1, flips) << "the first frame, scale " << scale;
        present_frame();
        present_frame();
        EXPECT_EQ(1, flips) << "the same frame twice more";
        // One pixel in the last corner is a new frame.
        write_pixel(back_buffer, 319, 239, game_pixel(0, 0, 1));
        present_frame();
        EXPECT_EQ(2, flips);
        EXPECT_EQ(game_pixel(0, 0, 1), screen_pixel(320 * scale - 1, 240 * scale - 1));
        stop_headless_game();
    }
}

TEST_F(Window, F11ShowsTheLastPresentedFrameFullScreenAndBack) {
    for (int scale : {1, 2}) {
        start(scale);
        draw_pattern(1);
        present_frame();
        // Half-way through drawing the next frame.
        draw_pattern(2);
        script_tap_key(SDLK_F11);
        poll_input();
        EXPECT_TRUE(shown_fullscreen()) << "scale " << scale;
        EXPECT_EQ(0, misplaced_pixels(1)) << "full screen shows the frame last presented";
        ASSERT_NE(screen_surface, back_buffer);
        present_frame();
        EXPECT_EQ(0, misplaced_pixels(2)) << "the game's drawing went on in its own buffer";
        poll_input();
        poll_input();
        EXPECT_TRUE(shown_fullscreen()) << "a single press";
        script_tap_key(SDLK_F11);
        poll_input();
        EXPECT_FALSE(shown_fullscreen());
        EXPECT_EQ(320 * scale, screen_surface->w) << "back to the window's size";
        EXPECT_EQ(240 * scale, screen_surface->h);
        EXPECT_EQ(0, misplaced_pixels(2));
        stop_headless_game();
    }
}

TEST_F(Window, AnUncoveredWindowShowsTheLastPresentedFrameAgain) {
    SDL_Event expose{};
    expose.type = SDL_VIDEOEXPOSE;

    // Scaled: the window is drawn again from the frame last presented, whatever the game has
    // drawn since.
    start(3);
    draw_pattern(1);
    present_frame();
    draw_pattern(2);
    SDL_FillRect(screen_surface, nullptr, 0);
    script_event(expose);
    poll_input();
    EXPECT_EQ(2, flips);
    EXPECT_EQ(0, misplaced_pixels(1));
    stop_headless_game();

    // At scale 1 the window is the game's buffer: shown again while it still holds the frame
    // last presented; once drawn into, the next present shows it even when that brings back
    // the very frame presented before.
    start(1);
    draw_pattern(1);
    present_frame();
    script_event(expose);
    poll_input();
    EXPECT_EQ(2, flips);
    draw_pattern(2);
    script_event(expose);
    poll_input();
    EXPECT_EQ(2, flips) << "a frame half drawn is not shown";
    draw_pattern(1);
    present_frame();
    EXPECT_EQ(3, flips);
}

} // namespace
