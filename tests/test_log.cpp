// The log file: header, line format, truncation, dropped lines without a log, reopening, and the
// fatal path with the shut-down functions registered for it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "platform/log.h"
#include "tests/support/harness.h"

namespace {

const std::vector<std::string>& header = expected_log_header;

// The lines shutdown_game writes when nothing was started.
const std::vector<std::string> shutdown_lines = {
    "shutdown_game called", "Shutting down SDL_Ttf",
    "Releasing surfaces",   "Releasing sound effects and music",
    "Shutting down SDL",    "Shutting down logfile and exiting game.",
};

// The first list is taken by value, so callers can pass one in braces and it is extended in place;
// the second is left unchanged.
std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Gives the exact bytes, line ends included, where a test must see more than the split lines. A
// file that cannot be opened reads as empty text.
std::string read_all(const char* path) {
    std::string text;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        return text;
    }
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        text.push_back(static_cast<char>(c));
    }
    std::fclose(f);
    return text;
}

// The file descriptors this process has open.
int open_descriptors() {
    // The count includes the entries "." and ".." and the descriptor of this listing itself. That
    // excess is the same each time, so results are good for comparing with each other, not as a
    // true number. Without /proc the result is -1.
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr) {
        return -1;
    }
    int count = 0;
    while (readdir(directory) != nullptr) {
        ++count;
    }
    closedir(directory);
    return count;
}

// A shut-down function that says it ran; each N is a function of its own.
template <int N> void mark_shutdown() {
    // Each N makes a separate function with its own address, so the list of shut-down functions
    // takes them as different entries, and the logged number shows the order they ran in.
    log_line("shut-down %d", N);
}

// The fold registers from left to right, so a sequence 0 to 6 registers the marks 1 to 7 in that
// order.
template <int... N> void register_marks(std::integer_sequence<int, N...>) {
    (register_shutdown(mark_shutdown<N + 1>), ...);
}

class Log : public ::testing::Test {
  protected:
    void SetUp() override {
        use_headless_drivers();
        enter_fresh_directory(false);
        // As start-up does.
        ASSERT_EQ(0, register_shutdown(shutdown_game));
    }
    // Closes a log that a test left open; with none open the call does no harm.
    void TearDown() override { close_logfile(); }
};

TEST_F(Log, HeaderThenLinesExactlyAsFormatted) {
    ASSERT_EQ(0, open_logfile("logfile.txt"));
    EXPECT_EQ(1, log_header());
    // The result is the number of characters without the line end: "Loading tiles 42" is 16.
    // log_text adds no line end, so the "end" that follows continues its line as "a-bcdend".
    EXPECT_EQ(16, log_line("Loading %s %d", "tiles", 42));
    EXPECT_EQ(5, log_text("a%cb%s", '-', "cd"));
    EXPECT_EQ(3, log_line("end"));
    // Every line is flushed at once: the file is complete before it is closed.
    EXPECT_EQ(joined(header, {"Loading tiles 42", "a-bcdend"}), read_lines("logfile.txt"));
    // The result is -1 here too, as it is with no log open, so it does not tell whether a log was
    // closed; the null logfile does.
    EXPECT_EQ(-1, close_logfile());
    EXPECT_EQ(nullptr, logfile);
    EXPECT_EQ("Corvanth Halvex\n", read_all("logfile.txt").substr(0, 16));
}

TEST_F(Log, OpeningTruncatesTheOldLog) {
    ASSERT_EQ(0, open_logfile("logfile.txt"));
    log_line("first run, a long line that must not survive");
    close_logfile();
    ASSERT_EQ(0, open_logfile("logfile.txt"));
    log_line("second");
    close_logfile();
    EXPECT_EQ("second\n", read_all("logfile.txt"));
}

// A second copy of the program in the same folder finds the first's log locked: it leaves it as
// it is and says so; once the first is gone, the log is the next one's.
TEST_F(Log, ALogThatAnotherCopyHoldsIsLeftAsItIs) {
    put_file("logfile.txt", "the first copy's log\n");
    int first_copy = open("logfile.txt", O_WRONLY);
    ASSERT_LE(0, first_copy);
    // flock ties a lock to the opened file, not to the process, so this second opening stands in
    // for another program even though both are in one process.
    ASSERT_EQ(0, flock(first_copy, LOCK_EX));
    // The old text survives only if the lock is tried before the file is emptied, which the read
    // below checks.
    EXPECT_EQ(-1, open_logfile("logfile.txt"));
    EXPECT_TRUE(another_copy_running);
    EXPECT_EQ(-1, log_line("dropped"));
    EXPECT_EQ("the first copy's log\n", read_all("logfile.txt"));
    // Closing the descriptor gives up its lock, so the next open can succeed.
    close(first_copy);
    ASSERT_EQ(0, open_logfile("logfile.txt"));
    EXPECT_FALSE(another_copy_running);
    log_line("the next one's");
    // The lock is held while the log is open.
    int next_copy = open("logfile.txt", O_WRONLY);
    // LOCK_NB makes a refused lock return at once; without it the test would wait for itself
    // forever.
    EXPECT_NE(0, flock(next_copy, LOCK_EX | LOCK_NB));
    close(next_copy);
    close_logfile();
    EXPECT_EQ("the next one's\n", read_all("logfile.txt"));
}

TEST_F(Log, OpeningAgainClosesTheLogBefore) {
    int before = open_descriptors();
    ASSERT_LT(0, before);
    ASSERT_EQ(0, open_logfile("first.txt"));
    log_line("one");
    ASSERT_EQ(0, open_logfile("second.txt"));
    // One more than at the start: the second log's handle has replaced the first's, not joined it.
    EXPECT_EQ(before + 1, open_descriptors()) << "the first log's handle is still open";
    log_line("two");
    // A second log that cannot be opened still closes the first.
    EXPECT_EQ(-1, open_logfile("no-such-directory/logfile.txt"));
    EXPECT_EQ(nullptr, logfile);
    EXPECT_EQ(before, open_descriptors());
    EXPECT_EQ(std::vector<std::string>{"one"}, read_lines("first.txt"));
    EXPECT_EQ(std::vector<std::string>{"two"}, read_lines("second.txt"));
}

TEST_F(Log, WithoutALogEveryCallIsDropped) {
    EXPECT_EQ(-1, open_logfile("no-such-directory/logfile.txt"));
    EXPECT_EQ(nullptr, logfile);
    EXPECT_EQ(-1, log_line("dropped"));
    EXPECT_EQ(-1, log_text("dropped"));
    EXPECT_EQ(-1, close_logfile());
}

TEST_F(Log, LongLinesAreWrittenWhole) {
    ASSERT_EQ(0, open_logfile("logfile.txt"));
    std::string long_text(5000, 'q');
    EXPECT_EQ(5000, log_line("%s", long_text.c_str()));
    close_logfile();
    EXPECT_EQ(std::vector<std::string>{long_text}, read_lines("logfile.txt"));
}

// The reports are cut to 119 characters, which with the terminator makes 120. "Bounds Overrun: "
// takes 16, leaving 103 of the name; "(line: 2 of " takes 12, leaving 107, and the closing bracket
// is lost.
TEST_F(Log, BoundsOverrunReportsCutTo120CharactersAndShutsDown) {
    ASSERT_EQ(0, open_logfile("logfile.txt"));
    report_bounds_overrun("board", 240, 77, "battle/rules.cpp");
    EXPECT_EQ(nullptr, logfile) << "shutdown_game closed the log";
    EXPECT_EQ(
        joined({"Bounds Overrun: board[240]", "(line: 77 of battle/rules.cpp)"}, shutdown_lines),
        read_lines("logfile.txt"));

    std::string long_name(300, 'n');
    // The first report shut everything down and closed the log, so it has to be opened again for
    // the second.
    ASSERT_EQ(0, open_logfile("logfile.txt"));
    report_bounds_overrun(long_name.c_str(), 1, 2, long_name.c_str());
    auto lines = read_lines("logfile.txt");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(("Bounds Overrun: " + long_name).substr(0, 119), lines[0]);
    EXPECT_EQ(("(line: 2 of " + long_name).substr(0, 119), lines[1]);
}

TEST_F(Log, FatalErrorLogsTheMessageShutsDownAndExitsWithOne) {
    ASSERT_EQ(0, open_logfile("logfile.txt"));
    log_line("before");
    // EXPECT_EXIT runs the statement in a child process, so the exit does not end the tests, and
    // what the child logged is read from the file afterwards.
    EXPECT_EXIT(exit_with_error("Unable to frobnicate %d!", 7), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(joined({"before", "Unable to frobnicate 7!", "--controlled exit due to error--"},
                     shutdown_lines),
              read_lines("logfile.txt"));
}

TEST_F(Log, AMessageEndingInALineEndLeavesAnEmptyLine) {
    ASSERT_EQ(0, open_logfile("logfile.txt"));
    // The message ends its own line and the log adds a line end after it, hence the empty entry
    // before the closing line.
    EXPECT_EXIT(exit_with_error("Unable to initialize audio: %s\n", "no device"),
                ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(
        joined({"Unable to initialize audio: no device", "", "--controlled exit due to error--"},
               shutdown_lines),
        read_lines("logfile.txt"));
}

// Registered in the child only, so that no other test runs them.
TEST_F(Log, TheFatalPathRunsTheRegisteredFunctionsLatestFirstEachOnce) {
    ASSERT_EQ(0, open_logfile("logfile.txt"));
    EXPECT_EXIT(
        {
            register_shutdown(mark_shutdown<1>);
            register_shutdown(mark_shutdown<2>);
            register_shutdown(mark_shutdown<1>);
            register_shutdown(shutdown_game);
            exit_with_error("Unable to go on");
        },
        ::testing::ExitedWithCode(1), "");
    // Mark 1 was registered again after mark 2 yet runs once and last of the two, so a repeat
    // keeps its first place. shutdown_game, listed since SetUp, likewise runs after both marks.
    EXPECT_EQ(joined({"Unable to go on", "--controlled exit due to error--", "shut-down 2",
                      "shut-down 1"},
                     shutdown_lines),
              read_lines("logfile.txt"));
}

// Mark 99 finds the list full, gets -1 and does not run. The bounds report returns to its caller,
// so the exit code 0 comes from the std::exit after it.
TEST_F(Log, AFullListRefusesOneMoreAndRunsWhatItHolds) {
    ASSERT_EQ(0, open_logfile("logfile.txt"));
    // shutdown_game and seven marks fill the list.
    EXPECT_EXIT(
        {
            register_marks(std::make_integer_sequence<int, shutdown_capacity - 1>{});
            log_line("refused: %d", register_shutdown(mark_shutdown<99>));
            report_bounds_overrun("board", 20, 3, "battle/model.cpp");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(joined({"refused: -1", "Bounds Overrun: board[20]", "(line: 3 of battle/model.cpp)",
                      "shut-down 7", "shut-down 6", "shut-down 5", "shut-down 4", "shut-down 3",
                      "shut-down 2", "shut-down 1"},
                     shutdown_lines),
              read_lines("logfile.txt"));
}

TEST_F(Log, FatalErrorWithoutALogStillExitsWithOne) {
    EXPECT_EXIT(exit_with_error("unheard"), ::testing::ExitedWithCode(1), "");
    // The fatal path must not create a log of its own when none was opened.
    EXPECT_TRUE(read_lines("logfile.txt").empty());
}

} // namespace
