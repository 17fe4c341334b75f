// The outer loop: start-up, the title menu and games in turn, and the way out.
#include <gtest/gtest.h>

#include <SDL_mixer.h>
#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/meeting.h"
#include "app/program.h"
#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "battle/model.h"
#include "flow/network.h"
#include "flow/recording.h"
#include "flow/saving.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/socket.h"
#include "tests/support/harness.h"

namespace {

// Polls during which no music played.
long silent_polls = 0;
void count_silence() {
    if (Mix_PlayingMusic() == 0) {
        ++silent_polls;
    }
}

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        use_headless_drivers();
        directory = enter_fresh_directory(true);
        use_headless_sources(1);
        silent_polls = 0;
        poll_limit = 2000000;
    }
    void TearDown() override {
        if (logfile != nullptr) {
            shutdown_game();
        }
        clear_script();
        poll_hook = nullptr;
        poll_limit = 200000000;
        install_sources(program_sources);
    }

    // The title menu starts on option 0; (B) five times reaches the last option, leaving.
    static void script_leave(int after_polls) {
        script_tap_key(SDLK_x, after_polls, 2);
        for (int n = 0; n < 4; ++n) {
            script_tap_key(SDLK_x, 3, 2);
        }
        // Pressed only: the menu leaves on the press, and nothing is left in the script.
        script_key(SDLK_z, true, 3);
    }

    std::string directory;
};

TEST_F(Program, LeavingFromTheTitleMenuShutsDownWithTheTitleMusicPlaying) {
    script_leave(5);
    poll_hook = count_silence;
    run_program();
    EXPECT_TRUE(script_empty());
    EXPECT_EQ(-1, player_is_cpu[0]);
    EXPECT_EQ(0, silent_polls) << "the title music plays throughout the menu";
    auto log = read_lines(directory + "/logfile.txt");
    ASSERT_GE(log.size(), 7u);
    EXPECT_EQ("startup_game done", log[log.size() - 7]);
    EXPECT_EQ("shutdown_game called", log[log.size() - 6]);
    EXPECT_EQ("Shutting down logfile and exiting game.", log.back());
    EXPECT_EQ(nullptr, logfile);
    EXPECT_EQ(nullptr, title_music);
}

TEST_F(Program, AQuitRequestThatEndsAGameDoesNotAlsoLeaveTheTitleMenu) {
    // Two human players. (A) ends the Dark's turn banner; then Escape is pressed and still held
    // when the game ends.
    script_tap_key(SDLK_z, 5, 2);
    script_tap_key(SDLK_z, 3000, 2);
    script_key(SDLK_ESCAPE, true, 100);
    // Long after the game has ended, the players leave from the title menu.
    script_leave(200000);
    run_program();
    // Had the held request carried over, the menu would have left at once and these presses
    // would still be waiting.
    EXPECT_TRUE(script_empty());
    EXPECT_EQ(-1, player_is_cpu[0]);
    auto log = read_lines(directory + "/logfile.txt");
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "New game started."));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("Shutting down logfile and exiting game.", log.back());
}

// A second copy started in the folder of a running one plays, and leaves the first's log, save
// and recordings as they are: the first holds its log locked.
TEST_F(Program, ASecondCopyInTheFolderWritesNothingOfItsOwn) {
    const std::string first_log = "the first copy's log\n";
    const std::string first_save = "the first copy's save, being written\n";
    const std::string first_recording =
        std::string(recordings_folder_name) + "/000007_2026-12-18_10-00-00_playing.rec";
    put_file("logfile.txt", first_log);
    put_file(save_path, first_save);
    ASSERT_EQ(0, mkdir(recordings_folder_name, 0777));
    put_file(first_recording, "corvanth-recording 2\n");
    int first_copy = open("logfile.txt", O_WRONLY);
    ASSERT_LE(0, first_copy);
    ASSERT_EQ(0, flock(first_copy, LOCK_EX));
    // The panel that says so, then a game of two humans left with Escape, as a game is played.
    script_tap_key(SDLK_z, 5, 2);
    script_tap_key(SDLK_z, 5, 2);
    script_tap_key(SDLK_z, 3000, 2);
    script_tap_key(SDLK_ESCAPE, 100, 2);
    script_leave(2000);
    run_program();
    close(first_copy);
    saving_enabled = true;
    EXPECT_TRUE(script_empty());
    EXPECT_EQ(first_log, file_text("logfile.txt"));
    EXPECT_EQ(first_save, file_text(save_path));
    EXPECT_FALSE(file_exists(temporary_path(save_path)));
    EXPECT_EQ(std::vector<std::string>{first_recording.substr(11)},
              recordings_in(recordings_folder_name));
}

// A network game that cannot be met says why on a panel, or, left with Escape, says nothing;
// either way the title page follows and nothing is left listening.
// Made one member at a time: GCC 12 for ARM takes the strings of a braced list of these, in an
// array of cases, for uninitialised.
network_wish wish_of(int role, const char* address, int port, int host_side) {
    network_wish wish;
    wish.role = role;
    wish.address = address;
    wish.port = port;
    wish.host_side = host_side;
    return wish;
}

TEST_F(Program, ANetworkGameThatIsNotMetGoesBackToTheTitlePage) {
    std::string error;
    // A port taken by another listener, and one that nothing listens on any more.
    int taken = open_listener("127.0.0.1", 0, error);
    ASSERT_NE(no_socket, taken) << error;
    int taken_port = listener_port(taken);
    int closed = open_listener("127.0.0.1", 0, error);
    ASSERT_NE(no_socket, closed) << error;
    int closed_port = listener_port(closed);
    close_socket(closed);
    struct wish_case {
        network_wish wish;
        SDLKey leave;
        std::string said;
        // The lines the network game logs: the meeting's, then the failure's (none for a host
        // that cannot listen), never the player's leaving.
        long lines;
    };
    const wish_case cases[] = {
        {wish_of(network_join, "127.0.0.1", closed_port, side_dark), SDLK_z,
         "Network game: Cannot join 127.0.0.1:" + std::to_string(closed_port) +
             ": Connection refused.",
         2},
        {wish_of(network_host, "", taken_port, side_dark), SDLK_z,
         "Network game: Cannot wait for the other player on port " + std::to_string(taken_port) +
             ": Address already in use.",
         1},
        {wish_of(network_host, "", 0, side_light), SDLK_ESCAPE,
         "Network game: waiting for the other player on port ", 1},
    };
    for (const wish_case& c : cases) {
        SCOPED_TRACE(c.said);
        network_at_start = c.wish;
        script_tap_key(c.leave, 5, 2);
        script_leave(5);
        run_program();
        network_at_start = {};
        EXPECT_TRUE(script_empty());
        EXPECT_EQ(-1, player_is_cpu[0]) << "left from the title menu";
        auto log = read_lines(directory + "/logfile.txt");
        auto said = [&c](const std::string& line) { return line.rfind(c.said, 0) == 0; };
        EXPECT_EQ(1, std::count_if(log.begin(), log.end(), said));
        auto network = [](const std::string& line) { return line.rfind("Network game: ", 0) == 0; };
        EXPECT_EQ(c.lines, std::count_if(log.begin(), log.end(), network));
        EXPECT_EQ(0, std::count(log.begin(), log.end(), "New game started."));
        EXPECT_EQ(no_socket, host_listener);
    }
    close_socket(taken);
}

} // namespace
