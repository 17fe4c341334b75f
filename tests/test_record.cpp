// Recording games: a recorded game plays exactly as an unrecorded one, the headless core
// records nothing unless asked, a game cut short is named so at the next start, and the folder
// keeps the newest 20 by their number, whatever the clock says.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/startup.h"
#include "battle/model.h"
#include "flow/record.h"
#include "flow/recording.h"
#include "flow/turn.h"
#include "platform/random.h"
#include "tests/support/harness.h"

namespace {

std::time_t fake_now = 1800000000;
std::time_t fake_clock() {
    return fake_now;
}

// A computer game from this seed, the victory panel dismissed by "z" once it shows; what the
// checks compare.
struct outcome {
    int winner;
    int turn;
    long draws;
    unsigned long checksum;
    long polls;
};

outcome computer_game(unsigned seed, const std::string& folder) {
    headless_options options;
    options.seed = seed;
    options.recordings = folder;
    std::string directory = open_headless_run(options);
    startup_game();
    player_is_cpu[0] = 1;
    player_is_cpu[1] = 1;
    poll_hook = [] {
        if (winner != no_side && script_empty()) {
            script_tap_key(SDLK_z, 1, 1);
        }
    };
    run_game();
    outcome got{winner, turn_number, random_draws, board_checksum(), polls_done};
    stop_headless_game();
    remove_run_directory(directory);
    return got;
}

void remove_folder(const std::string& folder) {
    for (const std::string& name : recordings_in(folder)) {
        std::remove((folder + "/" + name).c_str());
    }
    rmdir(folder.c_str());
}

std::string fresh_folder() {
    char pattern[] = "/tmp/corvanth-recordings-XXXXXX";
    std::string folder = mkdtemp(pattern);
    return folder + "/recordings";
}

TEST(Record, ARecordedGamePlaysExactlyAsAnUnrecordedOne) {
    for (unsigned seed : {2u, 9u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::string folder = fresh_folder();
        outcome plain = computer_game(seed, "");
        outcome recorded = computer_game(seed, folder);
        EXPECT_EQ(recorded.winner, plain.winner);
        EXPECT_EQ(recorded.turn, plain.turn);
        EXPECT_EQ(recorded.draws, plain.draws);
        EXPECT_EQ(recorded.checksum, plain.checksum);
        EXPECT_EQ(recorded.polls, plain.polls);
        std::vector<std::string> names = recordings_in(folder);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_NE(names[0].find(plain.winner == side_dark ? "_dark-won.rec" : "_light-won.rec"),
                  std::string::npos)
            << names[0];
        remove_folder(folder);
        rmdir(folder.substr(0, folder.size() - 11).c_str());
    }
}

TEST(Record, TheHeadlessCoreRecordsNothingUnlessAsked) {
    headless_options options;
    std::string directory = open_headless_run(options);
    EXPECT_TRUE(recordings_folder.empty());
    remove_run_directory(directory);
}

TEST(Record, NamesSayTheirNumberWhenAndHow) {
    std::tm parts{};
    parts.tm_year = 2026 - 1900;
    parts.tm_mon = 11;
    parts.tm_mday = 17;
    parts.tm_hour = 9;
    parts.tm_min = 5;
    parts.tm_sec = 3;
    parts.tm_isdst = -1;
    std::time_t when = std::mktime(&parts);
    EXPECT_EQ(recording_name(42, when, "dark-won"), "000042_2026-12-17_09-05-03_dark-won.rec");
    EXPECT_EQ(recording_name(1234567, when, "left"), "1234567_2026-12-17_09-05-03_left.rec");
}

// The number tells the age, whatever the dates say; names of the date alone, from before the
// numbers, are older than all of them.
TEST(Record, TheFolderSortsByNumber) {
    std::string folder = fresh_folder();
    mkdir(folder.c_str(), 0777);
    const std::vector<std::string> oldest_first = {
        "2026-12-17_09-05-03_left.rec",        "2030-01-01_00-00-00_dark-won.rec",
        "000002_2031-01-01_00-00-00_left.rec", "000009_2020-01-01_00-00-00_left.rec",
        "000010_2019-01-01_00-00-00_left.rec", "1000000_2019-01-01_00-00-00_left.rec",
    };
    for (auto name = oldest_first.rbegin(); name != oldest_first.rend(); ++name) {
        put_file(folder + "/" + *name, "");
    }
    put_file(folder + "/notes.txt", "");
    EXPECT_EQ(recordings_in(folder), oldest_first);
    EXPECT_EQ(next_recording_number(folder), 1000001);
    remove_folder(folder);
    EXPECT_EQ(next_recording_number(folder), 1);
    std::remove((folder + "/notes.txt").c_str());
    rmdir(folder.c_str());
    rmdir(folder.substr(0, folder.size() - 11).c_str());
}

TEST(Record, AGameCutShortIsNamedSoAndTheFolderKeepsTheNewest20) {
    std::string folder = fresh_folder();
    mkdir(folder.c_str(), 0777);
    // A game the program never finished, from before all the others.
    fake_now = 1800000000;
    std::string playing = folder + "/" + recording_name(1, fake_now, recording_playing);
    put_file(playing, "corvanth-recording 1\n");
    recording_wall_clock = fake_clock;
    std::vector<std::string> made;
    for (int game = 0; game < recordings_kept + 3; ++game) {
        fake_now += 60;
        computer_game(1, folder);
        if (game == 0) {
            std::vector<std::string> names = recordings_in(folder);
            ASSERT_EQ(names.size(), 2u);
            EXPECT_EQ(names[0], recording_name(1, 1800000000, recording_cut_short));
        }
        made.push_back(recording_name(game + 2, fake_now, "dark-won"));
    }
    recording_wall_clock = [] { return std::time(nullptr); };
    std::vector<std::string> names = recordings_in(folder);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(recordings_kept));
    std::vector<std::string> newest(made.end() - recordings_kept, made.end());
    for (std::string& name : newest) {
        // The seed's winner names each file; the same seed wins the same way every time.
        name = name.substr(0, 27);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i].substr(0, 27), newest[i]);
    }
    remove_folder(folder);
    rmdir(folder.substr(0, folder.size() - 11).c_str());
}

struct clock_behind_case {
    const char* name;
    // The names of the folder's recordings, all of games begun later than the clock says now.
    std::string (*later)(int i);
};

const clock_behind_case clock_behind_cases[] = {
    {"named by their date alone",
     [](int i) { return "2031-01-01_00-00-" + std::to_string(10 + i) + "_left.rec"; }},
    {"numbered", [](int i) { return recording_name(i + 1, 1950000000 + i, "left"); }},
};

// A handheld whose clock was reset, a clock set back, the hour repeated as summer time ends: the
// game just played is kept and is the newest, the oldest before it goes.
TEST(Record, AClockRunningBehindNeverCostsTheGameJustPlayed) {
    recording_wall_clock = fake_clock;
    for (const clock_behind_case& c : clock_behind_cases) {
        SCOPED_TRACE(c.name);
        std::string folder = fresh_folder();
        mkdir(folder.c_str(), 0777);
        for (int i = 0; i < recordings_kept; ++i) {
            put_file(folder + "/" + c.later(i), "");
        }
        fake_now = 1800000000;
        for (int game = 0; game < 2; ++game) {
            computer_game(1, folder);
            std::vector<std::string> names = recordings_in(folder);
            ASSERT_EQ(names.size(), static_cast<std::size_t>(recordings_kept));
            EXPECT_NE(names.back().find(recording_name(0, fake_now, "").substr(7, 20)),
                      std::string::npos)
                << names.back();
            EXPECT_EQ(names.front(), c.later(game + 1));
        }
        remove_folder(folder);
        rmdir(folder.substr(0, folder.size() - 11).c_str());
    }
    recording_wall_clock = [] { return std::time(nullptr); };
}

} // namespace
