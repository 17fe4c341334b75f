// The controls file: good lines, bad lines named in the log while the rest applies, and no file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "headless/run.h"
#include "platform/buttons.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "tests/support/harness.h"

namespace {

// Rows are compared position by position, so their order counts as well as their content.
bool same_rows(const std::vector<button_row>& a, const std::vector<button_row>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].device != b[i].device || a[i].code != b[i].code || a[i].button != b[i].button) {
            return false;
        }
    }
    return true;
}

// One text for read_controls, with the rows and the messages it must give, both in order. An empty
// messages list means that no line may be complained about.
struct controls_case {
    const char* name;
    std::string text;
    std::vector<button_row> rows;
    std::vector<std::string> messages;
};

TEST(Controls, GoodLinesGiveRowsAndEachBadLineAMessage) {
    const controls_case cases[] = {
        {"keys and buttons, comments and blank lines",
         "# mine\n\na = space\nb = backspace\nselect = button 7\nup = w\nvolume-up = f12\n",
         {{device_keyboard, SDLK_SPACE, game_a},
          {device_keyboard, SDLK_BACKSPACE, game_b},
          {device_plain, 7, game_select},
          {device_keyboard, SDLK_w, game_up},
          {device_keyboard, SDLK_F12, game_volume_up}},
         {}},
        {"a last line without its end, a line end from Windows",
         "l = button 3\r\nr = button 255",
         {{device_plain, 3, game_l}, {device_plain, 255, game_r}},
         {}},
        {"a key named twice keeps the later line",
         "a = space\nb = space\n",
         {{device_keyboard, SDLK_SPACE, game_b}},
         {}},
        {"an unknown action, the rest still applies",
         "jump = space\nleave = q\n",
         {{device_keyboard, SDLK_q, game_leave}},
         {"line 1 \"jump = space\": no such action, left out"}},
        {"unknown keys: F11 is the window's",
         "a = f11\na = Space\na = enter\n",
         {},
         {"line 1 \"a = f11\": no such key, left out",
          "line 2 \"a = Space\": no such key, left out",
          "line 3 \"a = enter\": no such key, left out"}},
        {"bad shapes and numbers",
         "a=space\na  = space\na = button\na = button -1\na = button 256\na = button 07x\n"
         "a = button 1 2\nb = x y\n=\n",
         {},
         {"line 1 \"a=space\": not \"action = key\" nor \"action = button N\", left out",
          "line 2 \"a  = space\": not \"action = key\" nor \"action = button N\", left out",
          "line 3 \"a = button\": no such key, left out",
          "line 4 \"a = button -1\": not \"action = key\" nor \"action = button N\" (N from 0 "
          "to 255), left out",
          "line 5 \"a = button 256\": not \"action = key\" nor \"action = button N\" (N from 0 "
          "to 255), left out",
          "line 6 \"a = button 07x\": not \"action = key\" nor \"action = button N\" (N from 0 "
          "to 255), left out",
          "line 7 \"a = button 1 2\": not \"action = key\" nor \"action = button N\" (N from 0 "
          "to 255), left out",
          "line 8 \"b = x y\": not \"action = key\" nor \"action = button N\" (N from 0 to "
          "255), left out",
          "line 9 \"=\": not \"action = key\" nor \"action = button N\", left out"}},
        {"a line's text is shown printable and bounded",
         std::string("a = \x1b[31m") + std::string(60, 'k') + "\n",
         {},
         {"line 1 \"a = ?[31m" + std::string(31, 'k') + "...\": no such key, left out"}},
    };
    // In the bounded case the shown text is cut at 40 characters: "a = ?[31m" takes 9, the escape
    // byte having become "?", which leaves room for 31 of the 60 k's before the dots.
    for (const controls_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device passed in is the one that "button N" lines get, so "button 7" becomes
        // {device_plain, 7, ...}; lines that name a key get device_keyboard whatever is passed.
        controls_reading got = read_controls(c.text, device_plain);
        EXPECT_TRUE(same_rows(c.rows, got.rows)) << got.rows.size() << " rows";
        EXPECT_EQ(c.messages, got.messages);
    }
}

TEST(Controls, AHostileFileGivesBoundedRowsAndMessages) {
    std::string many;
    // The 600 lines alternate good and bad. The 300 good ones name 256 different buttons, 0 to 43
    // twice, so a row limit above 256 could not be reached by this text.
    for (int i = 0; i < 300; ++i) {
        many += "a = button " + std::to_string(i % 256) + "\nnonsense\n";
    }
    controls_reading got = read_controls(many, device_controller);
    EXPECT_EQ(controls_rows_limit, got.rows.size());
    // The extra message is the closing one that stands for all the bad lines past the limit. The
    // size is asserted because the first and last messages are read next.
    ASSERT_EQ(controls_messages_limit + 1, got.messages.size());
    EXPECT_EQ("line 2 \"nonsense\": not \"action = key\" nor \"action = button N\", left out",
              got.messages[0]);
    EXPECT_EQ("more bad lines, not named", got.messages.back());
}

TEST(Controls, TheProgramReadsItsFileAtStartAndNoFileChangesNothing) {
    std::string directory = open_headless_run(headless_options{});
    std::string error;
    // The file has to be there before startup_game, which loads it. Its bad second line sits
    // between two good ones, so the third line shows that reading goes on after an error.
    ASSERT_TRUE(
        write_file_atomically(controls_file, "a = space\nnonsense line\nselect = z\n", error));
    startup_game();
    // The file's rows go over the built-in table key by key: space gains (A), z changes from (A)
    // to Select, and x, which the file does not name, keeps (B).
    EXPECT_EQ(game_a, press_of(key_event(SDLK_SPACE, true)).button);
    EXPECT_EQ(game_select, press_of(key_event(SDLK_z, true)).button) << "z is Select now";
    EXPECT_EQ(game_b, press_of(key_event(SDLK_x, true)).button) << "the rest of the table stays";
    std::string log;
    ASSERT_EQ(read_ok, read_file_bounded("logfile.txt", 1 << 20, log));
    // The expected text runs on into the next log line, so it also fixes the place of the message:
    // directly before init_al2sdl reports that it is done.
    EXPECT_NE(log.find("Controls file controls.txt: line 2 \"nonsense line\": not \"action = "
                       "key\" nor \"action = button N\", left out\nDone with init_al2sdl\n"),
              std::string::npos)
        << log;

    // Loading again with the file gone must drop the rows of the earlier load, not just add none:
    // z is (A) again and space gives no button.
    ASSERT_TRUE(remove_file(controls_file));
    load_controls(controls_file);
    EXPECT_TRUE(player_rows.empty());
    EXPECT_EQ(game_a, press_of(key_event(SDLK_z, true)).button);
    EXPECT_EQ(no_game_button, press_of(key_event(SDLK_SPACE, true)).button);
    stop_headless_game();
    remove_run_directory(directory);
}

} // namespace
