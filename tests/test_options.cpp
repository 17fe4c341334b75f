// The desktop program's command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/meeting.h"
#include "app/program.h"
#include "platform/window.h"

namespace {

// One command line and what read_options must make of it: its return value, the globals it leaves
// behind and the text it prints. The last two members have defaults, so a row about scale or full
// screen can stop after said_on_error and still demands an empty watch_at_start and an untouched
// network_at_start.
struct option_case {
    std::vector<std::string> arguments;
    // In the rows this is options_start when the program goes on, 0 when it ends after --help or
    // --version, and 2 when the command line is refused.
    int status;
    // 0 stands for no scale asked for; the scales a command line can set run from 1 to 8.
    int scale;
    bool fullscreen;
    const char* said;       // in what it printed, "" for nothing
    bool said_on_error;     // printed to the error stream, not to standard output
    std::string watch = ""; // the recording to watch at the start
    // The network game asked for: host or join, the address, the port, the host's side.
    network_wish network = {};
};

// A host has no address to give, so it stays empty, and the test checks that it does.
network_wish hosting(int port, int side) {
    return {network_host, "", port, side};
}
// A joining player cannot choose a side, yet the test compares host_side for these rows too, so
// side_dark here has to match what read_options leaves for --join.
network_wish joining(const char* address, int port) {
    return {network_join, address, port, side_dark};
}

// Reads back all that was written to a stream open for both writing and reading. The rewind is
// needed twice over: the position stands at the end after writing, and C requires a repositioning
// or a flush before an update stream turns from writing to reading.
std::string contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    // An int, not a char, so that a byte of value 255 is not mistaken for EOF.
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        text += static_cast<char>(c);
    }
    return text;
}

// Runs each row through read_options from the same cleared globals, with temporary files in place
// of the two output streams, then compares the return value, the globals and the text.
TEST(Options, AreReadIntoTheWindowsWishesOrEndTheProgram) {
    // Refused rows expect scale 0, no full screen and no recording even when a good option came
    // first: "--scale 2 --bogus" returns 2 and must leave requested_scale at 0, not 2.
    const option_case cases[] = {
        {{}, options_start, 0, false, "", false},
        {{"--scale", "3"}, options_start, 3, false, "", false},
        {{"--scale=8"}, options_start, 8, false, "", false},
        {{"--scale", "1", "--fullscreen"}, options_start, 1, true, "", false},
        {{"--fullscreen"}, options_start, 0, true, "", false},
        {{"--scale", "0"}, 2, 0, false, "--scale takes a whole number from 1 to 8, not 0", true},
        {{"--scale", "9"}, 2, 0, false, "not 9", true},
        {{"--scale", "2x"}, 2, 0, false, "not 2x", true},
        // Digits alone: no sign, no space, which a reader of numbers would skip.
        {{"--scale", "+3"}, 2, 0, false, "from 1 to 8, not +3\n", true},
        {{"--scale", " 3"}, 2, 0, false, "from 1 to 8, not  3\n", true},
        {{"--scale=3 "}, 2, 0, false, "from 1 to 8, not 3 \n", true},
        {{"--scale", "-3"}, 2, 0, false, "from 1 to 8, not -3\n", true},
        {{"--scale", "03"}, options_start, 3, false, "", false},
        {{"--scale", "99999999999999999999"}, 2, 0, false, "not 99999999999999999999", true},
        // Nothing after it says what is missing.
        {{"--scale", ""}, 2, 0, false, "corvanth: --scale needs a number from 1 to 8\n", true},
        {{"--scale="}, 2, 0, false, "corvanth: --scale needs a number from 1 to 8\n", true},
        {{"--scale"}, 2, 0, false, "corvanth: --scale needs a number from 1 to 8\n", true},
        {{"--bogus"}, 2, 0, false, "corvanth: unknown option: --bogus\nUsage: corvanth", true},
        {{"-h"}, 2, 0, false, "unknown option: -h", true},
        {{"--watch", "a game.rec"}, options_start, 0, false, "", false, "a game.rec"},
        {{"--scale", "2", "C:\\games\\dropped.rec"},
         options_start,
         2,
         false,
         "",
         false,
         "C:\\games\\dropped.rec"},
        {{"--watch"}, 2, 0, false, "--watch needs the file of a recording", true},
        // A command line the program ends on sets nothing, whatever came before the fault.
        {{"--scale", "2", "--bogus"}, 2, 0, false, "unknown option: --bogus", true},
        {{"--fullscreen", "--watch", "a.rec", "--scale=9"}, 2, 0, false, "not 9", true},
        {{"--fullscreen", "a.rec", "--help"}, 0, 0, false, "Usage: corvanth", false},
        {{"--help"}, 0, 0, false, "corvanth [--scale N] [--fullscreen] [[--watch] FILE]\n", false},
        {{"--watch", "-dash.rec"}, options_start, 0, false, "", false, "-dash.rec"},
        {{"--version"}, 0, 0, false, "Corvanth 0.1\n", false},
        // The network game: the port optional after --host, needed by nothing after --join.
        {{"--host"}, options_start, 0, false, "", false, "", hosting(default_port, side_dark)},
        {{"--host", "7420"}, options_start, 0, false, "", false, "", hosting(7420, side_dark)},
        {{"--host", "--scale", "2"},
         options_start,
         2,
         false,
         "",
         false,
         "",
         hosting(default_port, side_dark)},
        {{"--side", "light", "--host", "1"},
         options_start,
         0,
         false,
         "",
         false,
         "",
         hosting(1, side_light)},
        {{"--host", "65535", "--side", "dark"},
         options_start,
         0,
         false,
         "",
         false,
         "",
         hosting(65535, side_dark)},
        {{"--join", "192.168.1.20"},
         options_start,
         0,
         false,
         "",
         false,
         "",
         joining("192.168.1.20", default_port)},
        {{"--join", "game-box.local:7420"},
         options_start,
         0,
         false,
         "",
         false,
         "",
         joining("game-box.local", 7420)},
        {{"--host", "0"}, 2, 0, false, "--host takes a port from 1 to 65535, not 0", true},
        {{"--host", "65536"}, 2, 0, false, "not 65536", true},
        {{"--host", "99999999999999999999"}, 2, 0, false, "not 99999999999999999999", true},
        {{"--host", "7x"}, 2, 0, false, "not 7x", true},
        {{"--join"}, 2, 0, false, "--join needs the host's ADDRESS[:PORT]", true},
        {{"--join", ""}, 2, 0, false, "an IPv4 address or a host name, not \n", true},
        {{"--join", ":7420"}, 2, 0, false, "an IPv4 address or a host name, not :7420", true},
        {{"--join", "host:"},
         2,
         0,
         false,
         "the port takes a whole number from 1 to 65535, not \n",
         true},
        {{"--join", "host:0"}, 2, 0, false, "from 1 to 65535, not 0", true},
        {{"--join", "host:+80"}, 2, 0, false, "from 1 to 65535, not +80", true},
        {{"--join", "[::1]:7420"}, 2, 0, false, "IPv6 addresses are not supported", true},
        {{"--join", "fe80::1"}, 2, 0, false, "from 1 to 65535, not :1", true},
        // Only what names and dotted addresses are made of goes to the resolver.
        {{"--join", "host name"}, 2, 0, false, "not host name", true},
        {{"--join", "a;rm -rf ~"}, 2, 0, false, "not a;rm -rf ~", true},
        {{"--join", std::string(254, 'a')}, 2, 0, false, "a host name, not aaa", true},
        {{"--side", "light"},
         2,
         0,
         false,
         "--side chooses the host's side: give it with --host",
         true},
        {{"--join", "h", "--side", "dark"}, 2, 0, false, "give it with --host", true},
        {{"--host", "--side", "grey"}, 2, 0, false, "--side takes light or dark, not 'grey'", true},
        {{"--host", "--side"}, 2, 0, false, "--side takes light or dark, not ''", true},
        {{"--host", "--join", "h"},
         2,
         0,
         false,
         "--host and --join are given once, and not together",
         true},
        {{"--host", "--host"}, 2, 0, false, "given once", true},
        {{"--host", "a.rec"},
         2,
         0,
         false,
         "a network game and a recording to watch cannot go together",
         true},
    };
    for (const option_case& c : cases) {
        // The program's name takes the place of argv[0], so "--scale 3" becomes three words and
        // the options start at index 1.
        std::vector<std::string> words = {"corvanth"};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        // The pointers are taken only once words is complete; adding a word later could move the
        // strings and leave these pointers dangling.
        std::vector<char*> argv;
        for (std::string& word : words) {
            // This holds for an empty argument too: word[0] is then the terminating null, so
            // read_options sees an empty string.
            argv.push_back(&word[0]);
        }
        // As in a real main, a null pointer follows the last argument; it is not included in the
        // count passed below.
        argv.push_back(nullptr);
        std::string name = c.arguments.empty() ? "(none)" : c.arguments[0];
        // The results are globals, so they are cleared before each row. Otherwise the 8 from
        // "--scale=8" could still be there when "--fullscreen" alone expects 0.
        requested_scale = 0;
        requested_fullscreen = false;
        watch_at_start.clear();
        network_at_start = {};
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_NE(nullptr, out);
        ASSERT_NE(nullptr, err);
        int status = read_options(static_cast<int>(words.size()), argv.data(), out, err);
        // Both files must be read before they are closed, since closing a tmpfile deletes it.
        std::string printed = contents(out);
        std::string complained = contents(err);
        std::fclose(out);
        std::fclose(err);
        EXPECT_EQ(c.status, status) << name;
        EXPECT_EQ(c.scale, requested_scale) << name;
        EXPECT_EQ(c.fullscreen, requested_fullscreen) << name;
        EXPECT_EQ(c.watch, watch_at_start) << name;
        EXPECT_EQ(c.network.role, network_at_start.role) << name;
        EXPECT_EQ(c.network.address, network_at_start.address) << name;
        EXPECT_EQ(c.network.port, network_at_start.port) << name;
        EXPECT_EQ(c.network.host_side, network_at_start.host_side) << name;
        const std::string& where = c.said_on_error ? complained : printed;
        const std::string& elsewhere = c.said_on_error ? printed : complained;
        // The expected text need only occur somewhere in the output, so a row can give just the
        // telling part, such as "not 9".
        EXPECT_NE(std::string::npos, where.find(c.said)) << name << ": " << where;
        // The other stream must stay entirely empty: help never reaches the error stream, and
        // complaints never reach standard output.
        EXPECT_EQ("", elsewhere) << name;
        // Every refusal carries the usage text as well, not just the unknown options whose rows
        // spell it out.
        if (c.status == 2) {
            EXPECT_NE(std::string::npos, complained.find("Usage: corvanth")) << name;
        }
    }
    // The globals outlive this test, so the last row's wishes are cleared for whatever runs next
    // in the same process.
    requested_scale = 0;
    requested_fullscreen = false;
    watch_at_start.clear();
    network_at_start = {};
}

TEST(Options, HelpNamesEveryOptionAndKey) {
    // Writable arrays, because argv holds char* and a string literal is const.
    char program[] = "corvanth";
    char help[] = "--help";
    char* argv[] = {program, help, nullptr};
    std::FILE* out = std::tmpfile();
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(0, read_options(2, argv, out, stderr));
    std::string printed = contents(out);
    std::fclose(out);
    // The port is taken from default_port, so changing the constant without the help text
    // following it fails here.
    EXPECT_NE(std::string::npos, printed.find("by default " + std::to_string(default_port)));
    // Options are sought with their placeholders, so the help must show the argument each one
    // takes as well as its name.
    for (const char* word : {"--scale N", "--fullscreen", "--help", "--version", "arrow keys",
                             "Tab", "Escape", "Page Up", "F11", "--watch FILE", "--host [PORT]",
                             "--join ADDRESS[:PORT]", "--side SIDE"}) {
        EXPECT_NE(std::string::npos, printed.find(word)) << word;
    }
}

} // namespace
