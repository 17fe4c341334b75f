/*
 * Splits text into lines and words, reads bounded numbers and hashes text. A caller makes a reader
 * with lines_of, calls next_line until it is false, and hands each line to words_of and its words
 * to parse_number.
 */
#include "platform/checked_text.h"

std::uint32_t fnv1a(const char* text, std::size_t length) {
    std::uint32_t hash = fnv1a_start;
    for (std::size_t i = 0; i < length; ++i) {
        hash = fnv1a_byte(hash, static_cast<unsigned char>(text[i]));
    }
    return hash;
}

// The reader keeps a pointer, not a copy, so the text must outlive it and stay unchanged; a
// temporary must not be passed.
line_reader lines_of(const std::string& text) {
    return {&text, 0, 0};
}

bool next_line(line_reader& reader, std::string& line) {
    const std::string& text = *reader.text;
    if (reader.position >= text.size()) {
        return false;
    }
    std::size_t end = text.find('\n', reader.position);
    // For "a\nb" the first call gives "a" and the second ends here, with line and reader left as
    // they were.
    if (end == std::string::npos) {
        return false;
    }
    line = text.substr(reader.position, end - reader.position);
    reader.position = end + 1;
    ++reader.lines_read;
    return true;
}

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos) {
            words.push_back(line.substr(at));
            return words;
        }
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
}

bool parse_number(const char* begin, const char* end, long long low, long long high,
                  long long& value) {
    const char* p = begin;
    bool negative = p < end && *p == '-';
    if (negative) {
        ++p;
    }
    // The digit count is checked before the loop so that magnitude cannot overflow: 18 digits
    // always fit in a long long. A lone "-" and an empty word stop here too.
    if (p == end || end - p > number_digits_limit) {
        return false;
    }
    long long magnitude = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        magnitude = magnitude * 10 + (*p - '0');
    }
    // "-0" is no number either format writes.
    if (negative && magnitude == 0) {
        return false;
    }
    long long parsed = negative ? -magnitude : magnitude;
    if (parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

bool parse_number(const std::string& word, long long low, long long high, long long& value) {
    return parse_number(word.data(), word.data() + word.size(), low, high, value);
}
