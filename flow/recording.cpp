#include "flow/recording.h"

#include <algorithm>
#include <cstdio>

#include "battle/model.h"
#include "platform/buttons.h"
#include "platform/checked_text.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/random.h"

std::string recordings_folder;

// --- The checkpoint ------------------------------------------------------------------------

unsigned long board_checksum() {
    // FNV-1a over every square's unit record and terrain, column by column, four bytes a value
    // from the lowest.
    std::uint32_t hash = fnv1a_start;
    auto mix = [&hash](long value) {
        for (int i = 0; i < 4; ++i) {
            hash = fnv1a_byte(hash, static_cast<unsigned char>((value >> (8 * i)) & 0xff));
        }
    };
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            const cell& square = board[col][row];
            mix(square.attack);
            mix(square.defence);
            mix(square.moves_left);
            mix(square.attack_range);
            mix(square.unit_type);
            mix(terrain_at(col, row));
        }
    }
    return hash;
}

checkpoint checkpoint_now(long draws_at_start, long polls) {
    return {turn_number, current_player, random_draws - draws_at_start, board_checksum(), polls};
}

// --- Writing -------------------------------------------------------------------------------

namespace {

// The buttons a recording keeps: the game's, not the viewer's own.
bool kept_button(game_button button) {
    return button != no_game_button && !viewers_own(button);
}

} // namespace

std::string recording_head(const int input[4], const std::string& game_text) {
    long game_lines = static_cast<long>(std::count(game_text.begin(), game_text.end(), '\n'));
    char head[256];
    std::snprintf(head, sizeof head,
                  "%s %d\nprogram %s\ngenerator %s\ninput %d %d %d %d\ngame %ld\n", recording_magic,
                  recording_format, game_version, random_generator, input[0], input[1], input[2],
                  input[3], game_lines);
    return head + game_text;
}

std::string recorded_event(const SDL_Event& event) {
    button_press press = press_of(event);
    if (!kept_button(press.button)) {
        return "";
    }
    return std::string(" ") + button_name(press.button) + (press.down ? "+" : "-");
}

std::string events_line(long polls, unsigned long ms, const std::string& events) {
    char head[48];
    std::snprintf(head, sizeof head, "E %ld %lu", polls,
                  std::min(ms, static_cast<unsigned long>(longest_thought_ms)));
    return head + events + "\n";
}

std::string pause_line(long polls) {
    char line[32];
    std::snprintf(line, sizeof line, "P %ld\n", polls);
    return line;
}

std::string checkpoint_line(const checkpoint& at) {
    char line[128];
    std::snprintf(line, sizeof line, "C %d %d %ld %lu %ld\n", at.turn, at.side, at.draws,
                  at.checksum, at.polls);
    return line;
}

std::string victory_line(long polls) {
    return "V " + std::to_string(polls) + "\n";
}

std::string end_line(const char* how, long polls) {
    char line[64];
    std::snprintf(line, sizeof line, "END %s %ld\n", how, polls);
    return line;
}

// --- Reading -------------------------------------------------------------------------------

namespace {

// A saved game's text is a few dozen lines.
constexpr long game_lines_limit = 64;
// Bounds of the numbers in a recording, far beyond any real game.
constexpr long count_limit = 1000000000;

// The whole file, if it is not over the size limit; false, with the message, otherwise.
bool read_text(const std::string& path, std::string& text, std::string& message) {
    switch (read_file_bounded(path, recording_size_limit, text)) {
    case read_ok:
        return true;
    case read_too_large:
        message = "This recording is too large to be one (over 1 MB).";
        return false;
    case read_not_a_file:
        message = "This is not a recording: " + path + " is not a file.";
        return false;
    default:
        message = "Cannot read the recording " + path + ".";
        return false;
    }
}

bool number(const std::string& word, long low, long high, long& value) {
    long long parsed = 0;
    if (!parse_number(word, low, high, parsed)) {
        return false;
    }
    value = static_cast<long>(parsed);
    return true;
}

// A board checksum: 32 bits, more than a long holds on a 32-bit machine (the handheld).
bool checksum_number(const std::string& word, unsigned long& value) {
    long long parsed = 0;
    if (!parse_number(word, 0, 0xffffffffLL, parsed)) {
        return false;
    }
    value = static_cast<unsigned long>(parsed);
    return true;
}

bool numbers(const std::vector<std::string>& words, std::size_t from, long low, long high,
             long* values, std::size_t count) {
    if (words.size() < from + count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!number(words[from + i], low, high, values[i])) {
            return false;
        }
    }
    return true;
}

// What a word of an events line holds.
enum word_kind {
    word_damaged,
    word_press,
    // A key or number of version 1 that is none of the game's buttons: it did nothing in the
    // game, and the volume was never recorded.
    word_left_out,
};

// The word without its last character, '+' (pressed) or '-' (released).
bool pressed_or_released(const std::string& word, std::string& what, bool& down) {
    if (word.size() < 2 || (word.back() != '+' && word.back() != '-')) {
        return false;
    }
    what = word.substr(0, word.size() - 1);
    down = word.back() == '+';
    return true;
}

// Version 2: NAME+ or NAME-, one of the game's buttons, never the viewer's own.
word_kind version_2_press(const std::string& word, button_press& press) {
    std::string name;
    if (!pressed_or_released(word, name, press.down)) {
        return word_damaged;
    }
    press.button = button_named(name);
    return kept_button(press.button) ? word_press : word_damaged;
}

// Version 1: kCODE+ for a key of the keyboard (SDL 1.2's code, at most 511), bCODE- for a
// joystick number (under 32); the game's button of it through the table. Its writer wrote the
// keys of the game's buttons only, and every joystick number but the volume's: a number of no
// button (the handheld's diagonals, Start) did nothing in the game. Anything else it never
// wrote, and the viewer's volume and full screen are out of a file's reach.
word_kind version_1_press(const std::string& word, button_press& press) {
    std::string what;
    long code = 0;
    if (!pressed_or_released(word, what, press.down) || what.size() < 2 ||
        !number(what.substr(1), 0, 511, code)) {
        return word_damaged;
    }
    if (what[0] == 'k') {
        press.button = button_of(device_keyboard, static_cast<int>(code));
        return kept_button(press.button) ? word_press : word_damaged;
    }
    if (what[0] != 'b' || code >= 32) {
        return word_damaged;
    }
    press.button = button_of(device_joystick, static_cast<int>(code));
    if (press.button == no_game_button) {
        return word_left_out;
    }
    return kept_button(press.button) ? word_press : word_damaged;
}

} // namespace

bool press_of_word(const std::string& word, button_press& press) {
    return version_2_press(word, press) == word_press;
}

bool checkpoint_of(const std::vector<std::string>& words, checkpoint& at) {
    long values[3] = {};
    long polls = 0;
    unsigned long checksum = 0;
    if (words.size() != 6 || !numbers(words, 1, 0, count_limit, values, 3) || values[1] > 1 ||
        !checksum_number(words[4], checksum) || !number(words[5], 0, count_limit, polls)) {
        return false;
    }
    at = {static_cast<int>(values[0]), static_cast<int>(values[1]), values[2], checksum, polls};
    return true;
}

namespace {

bool known_end(const std::string& how) {
    for (const char* known : recording_endings) {
        if (how == known) {
            return true;
        }
    }
    return false;
}

// Where the streams stand as their lines are read: the version of the file, the poll and the
// milliseconds of the last events line.
struct stream_reader {
    recorded_game& read;
    long format;
    long poll;
    long ms;
};

// The shortest events line, "E 1 0 a+", is 9 bytes: the times of a file, each cut to
// longest_thought_ms, add up to less than a 32-bit long holds.
static_assert(recording_size_limit / 9 * longest_thought_ms < 2147483647L,
              "a recording's times could overflow a long");

// "E <polls> <ms> <press>...": one poll's presses.
bool read_events(const std::vector<std::string>& words, stream_reader& streams) {
    recorded_game& read = streams.read;
    long values[2] = {};
    if (words.size() < 4 || words.size() - 3 > presses_per_poll_limit ||
        !numbers(words, 1, 0, count_limit, values, 2)) {
        return false;
    }
    // Every line but the first comes at least one poll after the one before.
    if (values[0] == 0 && !read.groups.empty()) {
        return false;
    }
    streams.poll += values[0];
    // Files written before the recorder cut the times keep the longer ones.
    streams.ms += std::min(values[1], longest_thought_ms);
    event_group group{streams.poll, streams.ms, read.presses.size(), 0};
    for (std::size_t i = 3; i < words.size(); ++i) {
        button_press press{};
        word_kind kind = streams.format == 1 ? version_1_press(words[i], press)
                                             : version_2_press(words[i], press);
        if (kind == word_damaged) {
            return false;
        }
        if (kind == word_press) {
            read.presses.push_back(press);
        }
    }
    group.count = read.presses.size() - group.first;
    read.groups.push_back(group);
    return streams.poll <= count_limit;
}

// "P <polls>": a pause.
bool read_pause(const std::vector<std::string>& words, stream_reader& streams) {
    long polls = 0;
    if (words.size() != 2 || !number(words[1], 0, pause_polls_limit, polls)) {
        return false;
    }
    streams.read.pauses.push_back(polls);
    return true;
}

// "C <turn> <side> <draws> <checksum> <polls>": a turn start.
bool read_checkpoint(const std::vector<std::string>& words, stream_reader& streams) {
    checkpoint at{};
    if (!checkpoint_of(words, at)) {
        return false;
    }
    streams.read.checkpoints.push_back(at);
    return true;
}

// "V <polls>": the victory panel, once.
bool read_victory(const std::vector<std::string>& words, stream_reader& streams) {
    recorded_game& read = streams.read;
    return words.size() == 2 && read.victory_polls < 0 &&
           number(words[1], 0, count_limit, read.victory_polls);
}

// "END <how> <polls>": the last line.
bool read_end(const std::vector<std::string>& words, stream_reader& streams) {
    recorded_game& read = streams.read;
    if (words.size() != 3 || !known_end(words[1]) ||
        !number(words[2], 0, count_limit, read.end_polls)) {
        return false;
    }
    read.ended = true;
    read.how = words[1];
    return true;
}

struct item_kind {
    const char* name;
    bool (*read)(const std::vector<std::string>& words, stream_reader& streams);
};
constexpr item_kind item_kinds[] = {
    {"E", read_events},  {"P", read_pause}, {"C", read_checkpoint},
    {"V", read_victory}, {"END", read_end},
};

// One line of the streams after the header; nothing comes after the end.
bool read_item(const std::vector<std::string>& words, stream_reader& streams) {
    if (streams.read.ended || words.empty()) {
        return false;
    }
    for (const item_kind& kind : item_kinds) {
        if (words[0] == kind.name) {
            return kind.read(words, streams);
        }
    }
    return false;
}

std::string damaged(std::size_t line) {
    return "This recording is damaged (line " + std::to_string(line) +
           "), so it cannot be watched.";
}

constexpr const char* cut_before_game = "This recording was cut short before its game began.";

// The first line: what the file is and the version of its format, one this program reads.
bool read_magic(line_reader& lines, long& format, std::string& message) {
    std::string line;
    std::vector<std::string> magic =
        next_line(lines, line) ? words_of(line) : std::vector<std::string>{};
    if (magic.size() != 2 || magic[0] != recording_magic) {
        message = "This is not a Corvanth recording.";
        return false;
    }
    if (!number(magic[1], 0, count_limit, format) || format < recording_oldest_format ||
        format > recording_format) {
        message = "This recording was made by another version of Corvanth (its format is " +
                  magic[1].substr(0, 12) + ", this program reads " +
                  std::to_string(recording_oldest_format) + " to " +
                  std::to_string(recording_format) + ").";
        return false;
    }
    return true;
}

// The four lines after it: the program, the generator, the input held and the game's length.
bool read_header(line_reader& lines, recorded_game& read, long& game_lines, std::string& message) {
    std::vector<std::string> header[4];
    for (std::vector<std::string>& words : header) {
        std::string line;
        if (!next_line(lines, line)) {
            message = cut_before_game;
            return false;
        }
        words = words_of(line);
    }
    const std::vector<std::string>& program = header[0];
    const std::vector<std::string>& generator = header[1];
    if (program.size() != 2 || program[0] != "program" || generator.size() != 2 ||
        generator[0] != "generator") {
        message = damaged(program.size() != 2 ? 2 : 3);
        return false;
    }
    if (generator[1] != random_generator) {
        message = "This recording was made by a program with another random generator (" +
                  generator[1].substr(0, 16) + "), so it cannot be watched here.";
        return false;
    }
    const std::vector<std::string>& input = header[2];
    long values[4] = {};
    if (input.size() != 5 || input[0] != "input" || !numbers(input, 1, 0, 3, values, 4) ||
        values[1] > 1 || values[2] > 1 || values[3] > 1) {
        message = damaged(4);
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        read.input[i] = static_cast<int>(values[i]);
    }
    const std::vector<std::string>& game = header[3];
    if (game.size() != 2 || game[0] != "game" ||
        !number(game[1], 1, game_lines_limit, game_lines)) {
        message = damaged(5);
        return false;
    }
    return true;
}

// The game's text, as many lines as the header said: where the game starts.
bool read_start(line_reader& lines, long game_lines, recorded_game& read, std::string& message) {
    std::string game_text;
    for (long i = 0; i < game_lines; ++i) {
        std::string line;
        if (!next_line(lines, line)) {
            message = cut_before_game;
            return false;
        }
        game_text += line + "\n";
    }
    std::string error;
    if (!decode_game(game_text, read.start, error) || read.start.generator != random_generator) {
        message = "This recording's start is damaged: " + error;
        return false;
    }
    return true;
}

// Reads and checks a whole recording; false with the message for the viewer.
bool parse_recording(const std::string& text, recorded_game& read, std::string& message) {
    if (text.empty()) {
        message = "This recording is empty.";
        return false;
    }
    line_reader lines = lines_of(text);
    long format = 0;
    long game_lines = 0;
    if (!read_magic(lines, format, message) || !read_header(lines, read, game_lines, message) ||
        !read_start(lines, game_lines, read, message)) {
        return false;
    }
    stream_reader streams{read, format, 0, 0};
    std::string line;
    while (next_line(lines, line)) {
        if (!read_item(words_of(line), streams)) {
            message = damaged(lines.lines_read);
            return false;
        }
    }
    if (read.checkpoints.empty()) {
        message = "This recording was cut short before its first turn.";
        return false;
    }
    return true;
}

} // namespace

bool read_recording(const std::string& path, recorded_game& read, std::string& message) {
    std::string text;
    return read_text(path, text, message) && parse_recording(text, read, message);
}

// --- The folder ----------------------------------------------------------------------------

namespace {

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The end of the name of a game still being played.
std::string playing_end() {
    return std::string("_") + recording_playing + recording_suffix;
}

// Numbers beyond any count of games played; a file named with a larger one is a stranger's.
constexpr long recording_number_limit = 999999999;

// A name's number, or 0 for a name of the date alone (2026-12-17_...) or of no number the
// recorder gives.
long number_of(const std::string& name) {
    std::size_t digits = name.find_first_not_of("0123456789");
    long long number = 0;
    if (digits == std::string::npos || name[digits] != '_' ||
        !parse_number(name.c_str(), name.c_str() + digits, 1, recording_number_limit, number)) {
        return 0;
    }
    return static_cast<long>(number);
}

bool older(const std::string& one, const std::string& other) {
    long one_number = number_of(one);
    long other_number = number_of(other);
    return one_number != other_number ? one_number < other_number : one < other;
}

} // namespace

std::string recording_name(long number, std::time_t started, const char* how) {
    std::tm parts{};
#if defined(_WIN32)
    localtime_s(&parts, &started);
#else
    localtime_r(&started, &parts);
#endif
    char name[128];
    std::snprintf(name, sizeof name, "%06ld_%04d-%02d-%02d_%02d-%02d-%02d_%s%s", number,
                  parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min, parts.tm_sec, how, recording_suffix);
    return name;
}

long next_recording_number(const std::string& folder) {
    std::vector<std::string> names = recordings_in(folder);
    long newest = names.empty() ? 0 : number_of(names.back());
    return std::min(newest + 1, recording_number_limit);
}

void mark_cut_short(const std::string& folder) {
    std::string playing = playing_end();
    for (const std::string& name : recordings_in(folder)) {
        if (ends_with(name, playing)) {
            std::string cut = name.substr(0, name.size() - playing.size()) + "_" +
                              recording_cut_short + recording_suffix;
            move_file(folder + "/" + name, folder + "/" + cut);
        }
    }
}

std::vector<std::string> recordings_in(const std::string& folder) {
    std::vector<std::string> names = names_in_folder(folder);
    // Only names the recorder gives: they begin with their number's digits (before names had one,
    // with the year's).
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) {
                                   return !ends_with(name, recording_suffix) || name.empty() ||
                                          name[0] < '0' || name[0] > '9';
                               }),
                names.end());
    std::sort(names.begin(), names.end(), older);
    return names;
}

void rotate_recordings(const std::string& folder) {
    std::vector<std::string> names = recordings_in(folder);
    std::string playing = playing_end();
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) { return ends_with(name, playing); }),
                names.end());
    for (std::size_t i = 0; i + recordings_kept < names.size(); ++i) {
        remove_file(folder + "/" + names[i]);
    }
}

std::string latest_recording() {
    if (recordings_folder.empty()) {
        return "";
    }
    std::vector<std::string> names = recordings_in(recordings_folder);
    return names.empty() ? "" : recordings_folder + "/" + names.back();
}
