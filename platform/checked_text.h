// What the game's two checked-text formats, the saved game and the recording, read and write
// alike: lines taken one at a time, the words of a line, bounded whole numbers and the FNV-1a
// checksum. A file on the disk may be anything, so every read is bounded by the text itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// FNV-1a over 32 bits: the hash before any byte, and one byte mixed into it.
constexpr std::uint32_t fnv1a_start = 2166136261u;
constexpr std::uint32_t fnv1a_byte(std::uint32_t hash, unsigned char byte) {
    return (hash ^ byte) * 16777619u;
}
// The hash of a whole text.
std::uint32_t fnv1a(const char* text, std::size_t length);

// A text's lines, read one at a time: where the next begins, and how many were read (the last
// one read is line number lines_read, counted from 1).
struct line_reader {
    const std::string* text;
    std::size_t position;
    std::size_t lines_read;
};
line_reader lines_of(const std::string& text);
// The next whole line, without its end. False at the end of the text, and before a last line
// without its end: such a line was cut off as it was written.
bool next_line(line_reader& reader, std::string& line);

// The words of a line as single spaces part them: every space stands between two words, so
// two spaces, or one at either end, make an empty word, which no number and no name reads as.
std::vector<std::string> words_of(const std::string& line);

// The most digits a number has: beyond it no number of either format can fit its bounds.
constexpr int number_digits_limit = 18;
// A whole decimal number from low to high and nothing else: a '-' for one below zero (never for
// zero), then one to number_digits_limit digits. No '+', no space, nothing a C library parser
// would skip.
bool parse_number(const char* begin, const char* end, long long low, long long high,
                  long long& value);
bool parse_number(const std::string& word, long long low, long long high, long long& value);
