// The toolkit of the two checked-text formats: a number is read whole and within its bounds or
// not at all, the lines of a text stop before one cut off as it was written, and the checksum is
// FNV-1a's own. The formats' tests (test_game_text, test_watch) see the same through a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/checked_text.h"

namespace {

struct number_case {
    const char* text;
    long long low;
    long long high;
    bool read;
    long long value;
};

TEST(CheckedText, ANumberIsReadWholeAndWithinItsBounds) {
    const number_case cases[] = {
        {"0", 0, 10, true, 0},
        {"10", 0, 10, true, 10},
        {"11", 0, 10, false, 0},
        {"007", 0, 10, true, 7},
        {"-1", -1, 19, true, -1},
        {"-1", 0, 19, false, 0},
        {"-2", -1, 19, false, 0},
        // Nothing a writer makes, nothing a C library parser would let through.
        {"-0", -1, 19, false, 0},
        {"-", -1, 19, false, 0},
        {"+1", 0, 10, false, 0},
        {"", 0, 10, false, 0},
        {" 1", 0, 10, false, 0},
        {"1 ", 0, 10, false, 0},
        {"1x", 0, 10, false, 0},
        {"0x1", 0, 10, false, 0},
        {"1e3", 0, 10000, false, 0},
        // A board checksum fills 32 bits, more than a long holds on the handheld.
        {"4294967295", 0, 4294967295LL, true, 4294967295LL},
        {"4294967296", 0, 4294967295LL, false, 0},
        // At most 18 digits: none overflows, and none fits a bound of either format beyond.
        {"999999999999999999", 0, 999999999999999999LL, true, 999999999999999999LL},
        {"0000000000000000001", 0, 10, false, 0},
        {"99999999999999999999", 0, 999999999999999999LL, false, 0},
    };
    for (const number_case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        long long value = -12345;
        EXPECT_EQ(c.read, parse_number(std::string(c.text), c.low, c.high, value));
        EXPECT_EQ(c.read ? c.value : -12345, value) << "a refused number leaves the value";
    }
    // The bounds of a pointer range: the NUL after it is not read.
    const char text[] = "12\0"
                        "3";
    long long value = 0;
    EXPECT_TRUE(parse_number(text, text + 2, 0, 100, value));
    EXPECT_EQ(12, value);
    EXPECT_FALSE(parse_number(text, text + 4, 0, 1000, value));
}

TEST(CheckedText, EverySpacePartsTwoWords) {
    struct words_case {
        const char* line;
        std::vector<std::string> words;
    };
    const words_case cases[] = {
        {"C 1 0", {"C", "1", "0"}}, {"", {""}},        {"P 1 ", {"P", "1", ""}},
        {"P  1", {"P", "", "1"}},   {" P", {"", "P"}},
    };
    for (const words_case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.line + "\"");
        EXPECT_EQ(c.words, words_of(c.line));
    }
}

TEST(CheckedText, LinesStopBeforeOneCutOff) {
    const std::string text = "one\n\nthree\ncut";
    line_reader reader = lines_of(text);
    std::vector<std::string> read;
    std::string line;
    while (next_line(reader, line)) {
        read.push_back(line);
    }
    EXPECT_EQ((std::vector<std::string>{"one", "", "three"}), read);
    EXPECT_EQ(3u, reader.lines_read);
    EXPECT_EQ(text.find("cut"), reader.position);
    const std::string empty;
    line_reader none = lines_of(empty);
    EXPECT_FALSE(next_line(none, line));
}

TEST(CheckedText, TheChecksumIsFnv1a) {
    // FNV-1a's published 32-bit values.
    EXPECT_EQ(0x811c9dc5u, fnv1a("", 0));
    EXPECT_EQ(0xe40c292cu, fnv1a("a", 1));
    EXPECT_EQ(0xbf9cf968u, fnv1a("foobar", 6));
    EXPECT_EQ(fnv1a_byte(fnv1a_start, 'a'), fnv1a("a", 1));
}

} // namespace
