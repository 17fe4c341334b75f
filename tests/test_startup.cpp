// Start-up and shut-down: the log of a good run, the resources it leaves, and the end of
// start-up when any one file of the catalogue is missing or broken.
#include <gtest/gtest.h>

#include <SDL_ttf.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "battle/music.h"
#include "resources/sound.h"
#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "battle/model.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/text.h"
#include "tests/support/harness.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The child of a death test ends through exit; the sanitizer's own leak check does not run
// there, so it is asked for explicitly once everything has been shut down.
void check_leaks_at_exit() {
#if defined(__SANITIZE_ADDRESS__)
    // The exit handler runs after the child's own shut-down, because startup_game ends the process
    // through exit. It leaves through _Exit, since calling exit again inside a handler is
    // undefined. Status 23 differs from the 1 the death test expects, so a leak shows up as a
    // failed test.
    std::atexit([] {
        if (__lsan_do_recoverable_leak_check() != 0) {
            std::_Exit(23);
        }
    });
#endif
}

using lines = std::vector<std::string>;

const lines& header = expected_log_header;

// Expected in exactly this order after a good run, after a fatal error and even when nothing was
// started: each step is logged whether or not it had anything to release.
const lines shutdown_lines = {
    "shutdown_game called", "Shutting down SDL_Ttf",
    "Releasing surfaces",   "Releasing sound effects and music",
    "Shutting down SDL",    "Shutting down logfile and exiting game.",
};

// Takes the first operand by value, so named pieces such as header stay unchanged when sums are
// chained.
lines operator+(lines first, const lines& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Asked of the library at run time, because the linked SDL may differ from the headers, whose
// version is a fixed line in the log.
std::string runtime_version_line() {
    const SDL_version* v = SDL_Linked_Version();
    return "SDL runtime version: " + std::to_string(v->major) + "." + std::to_string(v->minor) +
           "." + std::to_string(v->patch);
}

// The dummy driver reports the same amount of video memory every time.
std::string video_memory_line() {
    // The drivers are chosen before SDL_Init, which is where SDL picks one. The check below is an
    // EXPECT because ASSERT needs a function returning void.
    use_headless_drivers();
    EXPECT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
    SDL_SetVideoMode(320, 240, 16, 0);
    // The line is built before SDL_Quit, as the video info belongs to SDL and must not be read
    // afterwards.
    std::string line = " - Video memory: " + std::to_string(SDL_GetVideoInfo()->video_mem);
    SDL_Quit();
    return line;
}

// The log up to and including the line after which the video mode is set.
lines log_through_video(const std::string& memory_line) {
    // The memory line is passed in rather than measured here: measuring starts and quits SDL,
    // which would pull it from under a running game.
    return header + lines{"Randomize",
                          "Initiating SDL",
                          "SDL compile-time version: 1.2.12",
                          runtime_version_line(),
                          "Videomode set",
                          "Video info:",
                          memory_line};
}

lines good_startup_log(const std::string& memory_line) {
    return log_through_video(memory_line) +
           lines{"Loading font",          "Starting up mixer",
                 "Creating buffers",      "Loading sound effects and music",
                 "Initiating al2sdl",     "Initiating joystick",
                 "Done with init_al2sdl", "Setting up units...",
                 "startup_game done"};
}

class Startup : public ::testing::Test {
  protected:
    void TearDown() override {
        // Never leave SDL running for the next test, even when one failed half way.
        if (logfile != nullptr || screen_surface != nullptr) {
            stop_headless_game();
        }
    }
};

TEST_F(Startup, AGoodStartLogsEveryStepAndLoadsEverything) {
    // Measured before the game starts, since the helper ends with SDL_Quit.
    std::string memory_line = video_memory_line();
    std::string directory = start_headless_game(7);
    // Read while the game still has the log open, so every line must already have reached the
    // file.
    EXPECT_EQ(good_startup_log(memory_line), read_lines("logfile.txt"));

    // The generator was seeded with the seed source's value, once.
    int first_draw = draw_random();
    // Seeding again rewinds the generator. The two draws agree only if start-up itself drew
    // nothing after its seeding.
    seed_random();
    EXPECT_EQ(draw_random(), first_draw);

    ASSERT_NE(nullptr, screen_surface);
    EXPECT_EQ(320, screen_surface->w);
    EXPECT_EQ(240, screen_surface->h);
    EXPECT_EQ(16, screen_surface->format->BitsPerPixel);
    EXPECT_EQ(screen_surface, back_buffer) << "the desktop draws straight into the screen";
    EXPECT_NE(nullptr, game_font);
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_STREQ("Corvanth", title);
    EXPECT_EQ(nullptr, icon);

    ASSERT_NE(nullptr, terrain_map);
    EXPECT_EQ(20, terrain_map->w);
    EXPECT_EQ(12, terrain_map->h);
    EXPECT_EQ(16, terrain_map->format->BitsPerPixel);

    // Mapped through the screen's format because a surface stores its key as a pixel value. In a
    // 5-6-5 layout 174, 105, 174 becomes 21, 26, 21, that is 0xAB55.
    Uint32 key = SDL_MapRGB(screen_surface->format, 174, 105, 174);
    struct picture {
        SDL_Surface* surface;
        bool keyed;
    };
    const picture pictures[] = {
        {tile_sheet, true},     {title_picture, false},      {title_text_picture, true},
        {options_strip, true},  {balance_picture, false},    {balance_background, false},
        {cursor_picture, true}, {move_cursor_picture, true},
    };
    // Numbers the pictures from 0 in failure messages, so 2 is title_text_picture.
    int index = 0;
    for (const picture& p : pictures) {
        SCOPED_TRACE(index++);
        ASSERT_NE(nullptr, p.surface);
        EXPECT_EQ(16, p.surface->format->BitsPerPixel) << "converted to the screen's format";
        // Depth alone would not prove the conversion: 5-5-5 and 5-6-5 surfaces can both report 16
        // bits or close to it, but their red masks differ.
        EXPECT_EQ(screen_surface->format->Rmask, p.surface->format->Rmask);
        // Compared in both directions, so a picture that should be opaque fails if it has gained a
        // key.
        EXPECT_EQ(p.keyed, (p.surface->flags & SDL_SRCCOLORKEY) != 0);
        if (p.keyed) {
            EXPECT_EQ(key, p.surface->format->colorkey);
        }
    }
    EXPECT_EQ(64, tile_sheet->h);
    for (Mix_Chunk* sound : {sound_hit, sound_arrow, sound_fireball, sound_spawn, sound_castle,
                             sound_step, sound_chains, sound_gameover}) {
        EXPECT_NE(nullptr, sound);
    }
    for (Mix_Music* tune : {title_music, balanced_music, light_music, dark_music}) {
        EXPECT_NE(nullptr, tune);
    }
    EXPECT_EQ(0, SDL_ShowCursor(SDL_QUERY)) << "no mouse pointer";

    // Start-up handed the volume keys to the sound module.
    int volume = sound_volume;
    // The scripted key is only delivered by poll_input, so this covers the whole path from key to
    // sound_volume.
    script_tap_key(SDLK_PAGEDOWN);
    poll_input();
    EXPECT_EQ(volume - volume_step, sound_volume);

    stop_headless_game();
    EXPECT_EQ(good_startup_log(memory_line) + shutdown_lines,
              read_lines(directory + "/logfile.txt"));
}

TEST_F(Startup, ShutDownReleasesEverythingAndASecondRunStartsAfresh) {
    std::string memory_line = video_memory_line();
    // Both runs share one process, so any global left over from the first would show in the
    // second. Each log must hold the lines of one run only.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        start_headless_game(1);
        ASSERT_NE(nullptr, sound_gameover);
        stop_headless_game();
        // The braced list copies the pointers when the loop starts, so it has to be written after
        // the stop to see the cleared values.
        for (SDL_Surface* s :
             {screen_surface, back_buffer, tile_sheet, title_picture, title_text_picture,
              options_strip, balance_picture, balance_background, cursor_picture,
              move_cursor_picture, terrain_map}) {
            EXPECT_EQ(nullptr, s);
        }
        for (Mix_Chunk* sound : {sound_hit, sound_arrow, sound_fireball, sound_spawn, sound_castle,
                                 sound_step, sound_chains, sound_gameover}) {
            EXPECT_EQ(nullptr, sound);
        }
        for (Mix_Music* tune : {title_music, balanced_music, light_music, dark_music}) {
            EXPECT_EQ(nullptr, tune);
        }
        EXPECT_EQ(nullptr, game_font);
        EXPECT_EQ(nullptr, joystick);
        EXPECT_EQ(nullptr, logfile);
        // SDL_ttf counts its initialisations, so 0 means each one was matched by a quit.
        EXPECT_EQ(0, TTF_WasInit());
        EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_EVERYTHING));
        EXPECT_EQ(good_startup_log(memory_line) + shutdown_lines, read_lines("logfile.txt"));
    }
}

TEST_F(Startup, ShutDownWithNothingStartedDoesNoHarm) {
    enter_fresh_directory(false);
    open_logfile("logfile.txt");
    // The first call closes the log, so the second has nowhere to write, and the six lines must
    // appear just once.
    shutdown_game();
    shutdown_game();
    EXPECT_EQ(shutdown_lines, read_lines("logfile.txt"));
}

// Failure traces print the number of the value: 0 is missing, 3 is no_data_directory.
enum class damage { missing, truncated, not_its_format, no_data_directory };

struct catalogue_case {
    std::string file;
    std::string message;
    damage how;
};

// Which stage of start-up a file belongs to decides the log lines before its message.
int stage_of(const std::string& file) {
    // The result indexes the stages array in the test below: 0 for the font, 1 for pictures, 2 for
    // sounds and tunes.
    if (file == data_name(font_path)) {
        return 0;
    }
    // Names need a dot, or substr throws. "cmove.png" gives ".png" and stage 1; "hit.wav" gives
    // ".wav" and stage 2. A picture type with another extension must be added here.
    std::string extension = file.substr(file.rfind('.'));
    return extension == ".bmp" || extension == ".png" ? 1 : 2;
}

// Every file of the catalogue missing in turn, with the message its entry gives.
std::vector<catalogue_case> every_file_missing() {
    // Built from the catalogue itself, so a new entry is covered without touching the test.
    std::vector<catalogue_case> cases = {{data_name(font_path), font_message, damage::missing}};
    for (const picture_entry& entry : catalogue_pictures) {
        cases.push_back({data_name(entry.path), entry.message, damage::missing});
    }
    for (const sound_entry& entry : catalogue_sounds) {
        cases.push_back({data_name(entry.path), entry.message, damage::missing});
    }
    for (const tune_entry& entry : catalogue_tunes) {
        cases.push_back({data_name(entry.path), entry.message, damage::missing});
    }
    return cases;
}

void make_damaged_data(const catalogue_case& c) {
    enter_fresh_directory(false);
    if (c.how == damage::no_data_directory) {
        return;
    }
    ASSERT_EQ(0, mkdir("Data", 0755));
    std::string source = std::string(CORVANTH_SOURCE_DIR) + "/Data/";
    for (const std::string& target : catalogue_paths()) {
        std::string name = data_name(target);
        if (name != c.file) {
            // Intact files are links to the source tree. The damaged one must never be, because
            // opening a link for writing would overwrite the real data.
            ASSERT_EQ(0, symlink((source + name).c_str(), target.c_str())) << name;
            continue;
        }
        // Truncation keeps the first 64 bytes, or fewer if gcount says the file was shorter. A
        // missing file matches neither branch and is simply not created.
        if (c.how == damage::truncated) {
            std::ifstream in(source + name, std::ios::binary);
            std::vector<char> head(64);
            in.read(head.data(), static_cast<std::streamsize>(head.size()));
            std::ofstream out(target, std::ios::binary);
            out.write(head.data(), in.gcount());
        } else if (c.how == damage::not_its_format) {
            std::ofstream out(target, std::ios::binary);
            out << "This is a plain text file and nothing else.\n";
        }
    }
}

TEST_F(Startup, AMissingOrBrokenFileEndsStartUpWithItsMessage) {
    // Every missing file gives its catalogue entry's message; the damaged ones below pin the
    // game's texts themselves, one file of each kind.
    std::vector<catalogue_case> cases = every_file_missing();
    cases.insert(cases.end(),
                 {
                     {"arcadepi.ttf", "Unable to load font!", damage::no_data_directory},
                     {"arcadepi.ttf", "Unable to load font!", damage::not_its_format},
                     {"tiles.bmp", "Unable to load tiles!", damage::truncated},
                     {"cmove.png", "Unable to load move cursor!", damage::truncated},
                     {"title.png", "Unable to load title!", damage::not_its_format},
                     {"hit.wav", "Unable to load hit.wav", damage::not_its_format},
                     {"gameover.wav", "Unable to load gameover.wav", damage::truncated},
                     {"creek.ogg", "Unable to open the title music!", damage::not_its_format},
                 });
    const std::string memory_line = video_memory_line();
    const lines through_video = log_through_video(memory_line);
    const lines stages[] = {
        through_video + lines{"Loading font"},
        through_video + lines{"Loading font", "Starting up mixer", "Creating buffers"},
        through_video + lines{"Loading font", "Starting up mixer", "Creating buffers",
                              "Loading sound effects and music"},
    };
    for (const catalogue_case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " damage " + std::to_string(static_cast<int>(c.how)));
        // Each case gets a fresh directory, so the log read afterwards belongs to that case alone.
        make_damaged_data(c);
        use_headless_sources(1);
        // A leak in the child would change its exit status, so this also checks that what was
        // loaded before the failure is released.
        EXPECT_EXIT(
            {
                check_leaks_at_exit();
                startup_game();
            },
            ::testing::ExitedWithCode(1), "");
        // The child's memory is gone, so the log on disk is the evidence. For hit.wav, stage 2
        // runs up to "Loading sound effects and music", then come its message, the exit line and
        // the full shut-down.
        lines expected = stages[stage_of(c.file)] +
                         lines{c.message, "--controlled exit due to error--"} + shutdown_lines;
        EXPECT_EQ(expected, read_lines("logfile.txt"));
    }
}

TEST_F(Startup, SdlThatCannotStartEndsBeforeTheVideoMode) {
    enter_fresh_directory(true);
    use_headless_sources(1);
    // The bad driver name is set inside the child, so later tests keep the headless one. The
    // pattern is matched against stderr.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            startup_game();
        },
        ::testing::ExitedWithCode(1), "corvanth: Unable to init SDL\\. [^\n]+\n");
    // SDL's own reason follows, in whatever words the SDL in use has for it.
    lines log = read_lines("logfile.txt");
    std::string reason;
    constexpr const char* fatal = "Unable to init SDL. ";
    // "Randomize" and "Initiating SDL" follow the header, so the fatal line is two past its end:
    // index 5 for a header of 3 lines.
    std::size_t at = header.size() + 2;
    // The bound is tested first, so a log that is too short leaves the reason empty and fails
    // below instead of reading past the end.
    if (at < log.size() && log[at].rfind(fatal, 0) == 0) {
        reason = log[at].substr(std::strlen(fatal));
    }
    EXPECT_FALSE(reason.empty()) << "no reason after the fatal line";
    lines expected =
        header +
        lines{"Randomize", "Initiating SDL", fatal + reason, "--controlled exit due to error--"} +
        shutdown_lines;
    EXPECT_EQ(expected, log);
}

TEST_F(Startup, WithoutAWritableLogTheGameStillStarts) {
    use_headless_drivers();
    std::string directory = enter_fresh_directory(true);
    // A directory in the log's place: the file cannot be opened.
    ASSERT_EQ(0, mkdir("logfile.txt", 0755));
    use_headless_sources(1);
    // Called directly in the test process, since start-up is expected to return here and not to
    // exit.
    startup_game();
    EXPECT_EQ(nullptr, logfile);
    EXPECT_NE(nullptr, dark_music);
    stop_headless_game();
    // Shut-down has to release the resources even with no log to write to.
    EXPECT_EQ(nullptr, dark_music);
}

} // namespace
