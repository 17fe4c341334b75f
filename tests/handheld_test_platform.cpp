// The handheld flavour: its separate back buffer, its surface flags, its start-up log, the
// on-screen notice of a fatal error and the hand-over to the handheld's menu program.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/program.h"
#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/text.h"
#include "tests/support/flip_watch.h"
#include "tests/support/harness.h"

namespace {

// What one flip of the screen showed. The death tests' children write these to a file in the
// current directory, where the parent reads them.
struct flip_record {
    long red = 0;
    long black = 0;
    long other = 0;
    int lowest_red_row = -1;
};

bool record_flips = false;

flip_record summarise(SDL_Surface* screen) {
    flip_record r;
    Uint32 red = SDL_MapRGB(screen->format, 255, 0, 0);
    Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
    for (int y = 0; y < screen->h; ++y) {
        for (int x = 0; x < screen->w; ++x) {
            Uint32 value = read_pixel(screen, x, y);
            if (value == red) {
                ++r.red;
                r.lowest_red_row = y;
            } else if (value == black) {
                ++r.black;
            } else {
                ++r.other;
            }
        }
    }
    return r;
}

std::vector<flip_record> read_flips() {
    std::vector<flip_record> flips;
    std::ifstream in("flips.txt");
    flip_record r;
    while (in >> r.red >> r.black >> r.other >> r.lowest_red_row) {
        flips.push_back(r);
    }
    return flips;
}

void record_flip(SDL_Surface* screen) {
    if (record_flips && screen != nullptr) {
        flip_record r = summarise(screen);
        std::ofstream out("flips.txt", std::ios::app);
        out << r.red << ' ' << r.black << ' ' << r.other << ' ' << r.lowest_red_row << '\n';
    }
}

} // namespace

// Every flip of the game goes through here, so that what reached the screen can be checked.
CORVANTH_WATCH_FLIPS(record_flip)

namespace {

class HandheldPlatform : public ::testing::Test {
  protected:
    void TearDown() override {
        record_flips = false;
        if (logfile != nullptr || screen_surface != nullptr) {
            stop_headless_game();
        }
    }
};

TEST_F(HandheldPlatform, StartsWithItsOwnFlagsVersionAndBackBuffer) {
    EXPECT_EQ(static_cast<Uint32>(SDL_HWSURFACE), surface_flags);
    std::string directory = start_headless_game(1);
    ASSERT_NE(nullptr, back_buffer);
    EXPECT_NE(screen_surface, back_buffer) << "a separate surface";
    EXPECT_EQ(320, back_buffer->w);
    EXPECT_EQ(240, back_buffer->h);
    EXPECT_EQ(16, back_buffer->format->BitsPerPixel);
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_EQ(nullptr, title) << "no window caption on the handheld";
    auto log = read_lines("logfile.txt");
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "SDL compile-time version: 1.2.9"));
    EXPECT_EQ("startup_game done", log.back());
    stop_headless_game();
    EXPECT_EQ(nullptr, back_buffer);
    EXPECT_EQ("Shutting down logfile and exiting game.",
              read_lines(directory + "/logfile.txt").back());
}

TEST_F(HandheldPlatform, PresentingCopiesTheBackBufferToTheScreen) {
    start_headless_game(1);
    Uint32 blue = colour_from_code(1);
    Uint32 white = colour_from_code(3);
    clear_surface(screen_surface, 0);
    clear_surface(back_buffer, blue);
    fill_rect(back_buffer, 319, 239, 319, 239, white);
    EXPECT_EQ(0u, read_pixel(screen_surface, 0, 0)) << "drawing alone does not show";
    present_frame();
    EXPECT_EQ(blue, read_pixel(screen_surface, 0, 0));
    EXPECT_EQ(blue, read_pixel(screen_surface, 160, 120));
    EXPECT_EQ(white, read_pixel(screen_surface, 319, 239));
}

TEST_F(HandheldPlatform, F11ChangesNothing) {
    start_headless_game(1);
    SDL_Surface* buffer = back_buffer;
    script_tap_key(SDLK_F11);
    poll_input();
    poll_input();
    EXPECT_FALSE(shown_fullscreen());
    EXPECT_EQ(buffer, back_buffer);
    EXPECT_EQ(320, screen_surface->w);
    EXPECT_EQ(240, screen_surface->h);
}

enum class failure { sdl_cannot_start, font_missing, tiles_missing, tiles_missing_no_log };

struct notice_case {
    const char* name;
    failure what;
    const char* message;
    std::size_t flips_before_notice;
    bool notice;
    bool text;
};

void prepare(failure what) {
    std::string directory = enter_fresh_directory(false);
    if (what == failure::sdl_cannot_start) {
        ASSERT_EQ(0, symlink((std::string(CORVANTH_SOURCE_DIR) + "/Data").c_str(), "Data"));
        return;
    }
    ASSERT_EQ(0, mkdir("Data", 0755));
    if (what != failure::font_missing) {
        ASSERT_EQ(0,
                  symlink((std::string(CORVANTH_SOURCE_DIR) + "/" + font_path).c_str(), font_path));
    }
    if (what == failure::tiles_missing_no_log) {
        // A directory in the log's place: no log can be opened.
        ASSERT_EQ(0, mkdir("logfile.txt", 0755));
    }
}

TEST_F(HandheldPlatform, AFatalErrorShowsTheNoticeFiveTimes) {
    const notice_case cases[] = {
        // Before the video mode there is no screen to show anything on.
        {"SDL cannot start", failure::sdl_cannot_start, "Unable to init SDL.", 0, false, false},
        // After the video mode, before the font: a red screen. The mode's own flip came first.
        {"no font", failure::font_missing, "Unable to load font!", 1, true, false},
        // With the font open: red text on black. The loading screen was flipped too.
        {"no tiles", failure::tiles_missing, "Unable to load tiles!", 2, true, true},
        // The notice belongs to the branch that has a log.
        {"no log", failure::tiles_missing_no_log, nullptr, 2, false, false},
    };
    for (const notice_case& c : cases) {
        SCOPED_TRACE(c.name);
        use_headless_drivers();
        prepare(c.what);
        use_headless_sources(1);
        record_flips = true;
        EXPECT_EXIT(
            {
                if (c.what == failure::sdl_cannot_start) {
                    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
                }
                startup_game();
            },
            ::testing::ExitedWithCode(1), "");
        record_flips = false;

        std::vector<flip_record> flips = read_flips();
        ASSERT_EQ(c.flips_before_notice + (c.notice ? 5 : 0), flips.size());
        for (std::size_t n = c.flips_before_notice; n < flips.size(); ++n) {
            SCOPED_TRACE(n);
            const flip_record& f = flips[n];
            EXPECT_EQ(0, f.other);
            if (c.text) {
                EXPECT_GT(f.red, 0) << "red text";
                EXPECT_GT(f.black, f.red) << "on black";
                EXPECT_LT(f.lowest_red_row, 20) << "at the top";
            } else {
                EXPECT_EQ(320 * 240, f.red) << "the whole screen red";
            }
        }
        auto log = read_lines("logfile.txt");
        if (c.message == nullptr) {
            EXPECT_TRUE(log.empty());
            continue;
        }
        ASSERT_GE(log.size(), 8u);
        // The line may go on with SDL's own reason.
        EXPECT_EQ(0u, log[log.size() - 8].rfind(c.message, 0)) << log[log.size() - 8];
        EXPECT_EQ("--controlled exit due to error--", log[log.size() - 7]);
        EXPECT_EQ("Shutting down logfile and exiting game.", log.back());
    }
}

TEST_F(HandheldPlatform, TheHandOverReturnsWhenTheMenuProgramIsMissing) {
    if (access(handheld_menu_program, X_OK) == 0) {
        GTEST_SKIP() << "this machine has a handheld menu program";
    }
    std::string directory = enter_fresh_directory(false);
    bool menu_directory_exists = access(handheld_menu_directory, F_OK) == 0;
    hand_over_to_menu();
    char here[PATH_MAX];
    ASSERT_NE(nullptr, getcwd(here, sizeof here));
    EXPECT_EQ(menu_directory_exists ? std::string(handheld_menu_directory) : directory,
              std::string(here));
}

} // namespace
