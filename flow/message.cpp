/*
 * Turns received bytes into checked messages and builds the text bodies that are sent. Incoming
 * bytes pass through read_frame, which finds the bounds of one frame, and then read_message, which
 * picks a reader by type; outgoing bodies are wrapped by frame_bytes. Each body builder writes
 * exactly the words its reader expects, so the two must change together. When a frame is partial,
 * the caller has to keep its bytes and offer them again with more behind them. Before a game,
 * hello_difference compares two programs' introductions.
 */
#include "flow/message.h"

#include <cstdio>

#include "battle/model.h"
#include "platform/checked_text.h"
#include "platform/log.h"
#include "platform/random.h"

namespace {

// Bounds of the numbers in a message, far beyond any real game.
constexpr long long count_limit = 1000000000;
// The longest name of a program's version or generator that is read.
constexpr std::size_t name_limit = 32;

// Bytes above 127 are refused whether char is signed or not: they come out either below the space
// or above the tilde. Tabs and carriage returns are refused too.
bool printable_text(const std::string& text) {
    for (char c : text) {
        if (c != '\n' && (c < ' ' || c > '~')) {
            return false;
        }
    }
    return true;
}

// Leaves value alone on failure. The limit also keeps later sums in range: a poll and a count of
// 1000000000 each add up to 2000000000, which still fits a 32-bit long.
bool count_of(const std::string& word, long& value) {
    long long parsed = 0;
    if (!parse_number(word, 0, count_limit, parsed)) {
        return false;
    }
    value = static_cast<long>(parsed);
    return true;
}

// The body's lines; false when its last line has no end.
bool lines_in(const std::string& body, std::vector<std::string>& lines) {
    line_reader reader = lines_of(body);
    std::string line;
    while (next_line(reader, line)) {
        lines.push_back(line);
    }
    return reader.position == body.size();
}

// "WORD VALUE" with the given word and a name of at most name_limit characters.
bool named_line(const std::string& line, const char* word, std::string& value) {
    std::vector<std::string> words = words_of(line);
    if (words.size() != 2 || words[0] != word || words[1].empty() || words[1].size() > name_limit) {
        return false;
    }
    value = words[1];
    return true;
}

// The four lines must come in this order. A protocol number other than this program's is still
// read here, so that hello_difference can name it to the player.
bool read_hello(const std::string& body, message& read) {
    std::vector<std::string> lines;
    if (!lines_in(body, lines) || lines.size() != 4) {
        return false;
    }
    std::vector<std::string> first = words_of(lines[0]);
    std::string rules;
    // Read apart from count_of, because the hash uses all 32 bits and can exceed count_limit.
    long long hash = 0;
    if (first.size() != 2 || first[0] != network_magic || !count_of(first[1], read.who.protocol) ||
        !named_line(lines[1], "program", read.who.program) ||
        !named_line(lines[2], "generator", read.who.generator) ||
        !named_line(lines[3], "rules", rules) || !parse_number(rules, 0, 0xffffffffLL, hash)) {
        return false;
    }
    read.who.rules = static_cast<unsigned long>(hash);
    return true;
}

// One line for the player, from the peer: nothing but printable text, under a line's length.
bool read_text_line(const std::string& body, message& read) {
    std::vector<std::string> lines;
    if (!lines_in(body, lines) || lines.size() != 1 || lines[0].size() > said_limit) {
        return false;
    }
    read.text = lines[0];
    return true;
}

// Only the first line is split into words here; what follows it is a saved game, which decode_game
// reads. "start 7 1 0 1 0" gives seed 7, host side 1, the computer on side 1 only, and a new game.
bool read_start(const std::string& body, message& read, std::string& error) {
    std::size_t end = body.find('\n');
    if (end == std::string::npos) {
        return false;
    }
    std::vector<std::string> words = words_of(body.substr(0, end));
    long long values[5] = {};
    // In the order of the words after "start": the seed may be any 32-bit number, the other four
    // are 0 or 1.
    constexpr long long highest[5] = {0xffffffffLL, 1, 1, 1, 1};
    if (words.size() != 6 || words[0] != "start") {
        return false;
    }
    for (int i = 0; i < 5; ++i) {
        if (!parse_number(words[static_cast<std::size_t>(i) + 1], 0, highest[i], values[i])) {
            return false;
        }
    }
    game_start& start = read.start;
    start.seed = static_cast<unsigned>(values[0]);
    start.host_side = static_cast<int>(values[1]);
    start.computer[0] = static_cast<int>(values[2]);
    start.computer[1] = static_cast<int>(values[3]);
    start.continued = values[4] == 1;
    std::string game = body.substr(end + 1);
    if (!start.continued) {
        // A new game carries nothing after its start line; extra text makes the message damaged.
        return game.empty();
    }
    if (!decode_game(game, start.state, error)) {
        error = "its saved game is refused: " + error;
        return false;
    }
    return true;
}

bool read_presses(const std::string& body, message& read) {
    std::vector<std::string> lines;
    if (!lines_in(body, lines) || lines.size() != 1) {
        return false;
    }
    std::vector<std::string> words = words_of(lines[0]);
    // At least one press must follow the poll, so "E 12" alone is refused.
    if (words.size() < 3 || words[0] != "E" || !count_of(words[1], read.poll)) {
        return false;
    }
    for (std::size_t i = 2; i < words.size(); ++i) {
        button_press press{};
        if (!press_of_word(words[i], press)) {
            return false;
        }
        read.presses.push_back(press);
    }
    return true;
}

// "WORD POLL" or "WORD POLL COUNT".
bool read_polls(const std::string& body, const char* word, std::size_t numbers, message& read) {
    std::vector<std::string> lines;
    if (!lines_in(body, lines) || lines.size() != 1) {
        return false;
    }
    std::vector<std::string> words = words_of(lines[0]);
    // For "P 40 25" numbers is 2, giving poll 40 and count 25. For "V 90" it is 1, and the test
    // before count_of keeps words[2] from being touched.
    return words.size() == numbers + 1 && words[0] == word && count_of(words[1], read.poll) &&
           (numbers == 1 || count_of(words[2], read.count));
}

bool read_checkpoint_body(const std::string& body, message& read) {
    std::vector<std::string> lines;
    return lines_in(body, lines) && lines.size() == 1 && checkpoint_of(words_of(lines[0]), read.at);
}

} // namespace

// Sets read and used only for frame_whole, and error only for frame_bad. The type is judged from
// the first byte alone, so a stream that starts wrongly is refused without waiting for more.
frame_result read_frame(const char* bytes, std::size_t size, frame& read, std::size_t& used,
                        std::string& error) {
    if (size < 1) {
        return frame_partial;
    }
    int type = static_cast<unsigned char>(bytes[0]);
    if (type < message_hello || type > message_type_count) {
        error = "a message of no known type (" + std::to_string(type) + ")";
        return frame_bad;
    }
    if (size < frame_head_size) {
        return frame_partial;
    }
    // High byte first: 1 and 44 give 256 + 44 = 300. Without the unsigned casts, a byte above 127
    // would be sign-extended where char is signed and spoil the length.
    std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(bytes[1])) << 8 |
                         static_cast<unsigned char>(bytes[2]);
    // Checked before the body has arrived, so a caller never has to gather more than
    // frame_head_size + message_body_limit bytes to finish a frame.
    if (length > message_body_limit) {
        error = "a message of " + std::to_string(length) + " bytes, over the limit";
        return frame_bad;
    }
    if (size < frame_head_size + length) {
        return frame_partial;
    }
    read.type = type;
    read.body.assign(bytes + frame_head_size, length);
    used = frame_head_size + length;
    return frame_whole;
}

// The body must keep within message_body_limit, or the peer's read_frame refuses it. A body of 300
// bytes gets the length bytes 1 and 44.
std::string frame_bytes(int type, const std::string& body) {
    std::string bytes;
    bytes += static_cast<char>(type);
    bytes += static_cast<char>((body.size() >> 8) & 0xff);
    bytes += static_cast<char>(body.size() & 0xff);
    return bytes + body;
}

// Starts from an empty message, so nothing of an earlier one remains. After false, some fields may
// already be filled and must not be used.
bool read_message(const frame& got, message& read, std::string& error) {
    read = message{};
    read.type = got.type;
    if (!printable_text(got.body)) {
        error = "a message that is not text";
        return false;
    }
    // Only read_start gives a reason; for the other types the error names just the type.
    std::string reason;
    bool good = false;
    switch (got.type) {
    case message_hello:
        good = read_hello(got.body, read);
        break;
    case message_refuse:
    case message_bye:
        good = read_text_line(got.body, read);
        break;
    case message_start:
        good = read_start(got.body, read, reason);
        break;
    case message_presses:
        good = read_presses(got.body, read);
        break;
    case message_pause:
        good = read_polls(got.body, "P", 2, read);
        break;
    case message_checkpoint:
        good = read_checkpoint_body(got.body, read);
        break;
    case message_victory:
        good = read_polls(got.body, "V", 1, read);
        break;
    case message_heartbeat:
        good = got.body.empty();
        break;
    // An unknown type leaves good false and is reported as damaged.
    default:
        break;
    }
    if (!good) {
        error = "a damaged message (type " + std::to_string(got.type) + ")" +
                (reason.empty() ? "" : ": " + reason);
    }
    return good;
}

// The program and generator names must each be one word of at most name_limit characters, or
// named_line at the other end refuses the whole hello.
std::string hello_body(const hello& who) {
    return std::string(network_magic) + " " + std::to_string(who.protocol) + "\nprogram " +
           who.program + "\ngenerator " + who.generator + "\nrules " + std::to_string(who.rules) +
           "\n";
}

std::string start_body(const game_start& start) {
    // Room enough for the widest values: 6 characters for "start ", 10 for the seed, 12 for each
    // of three numbers with its space, 2 for the flag and 1 for the line end make 55, plus the
    // terminator.
    char line[96];
    std::snprintf(line, sizeof line, "start %u %d %d %d %d\n", start.seed, start.host_side,
                  start.computer[0], start.computer[1], start.continued ? 1 : 0);
    return line + (start.continued ? encode_game(start.state) : std::string());
}

// Keeps the presses in the order given, "+" for down and "-" for up. The list must not be empty,
// since read_presses wants at least one.
std::string presses_body(long poll, const std::vector<button_press>& presses) {
    std::string body = "E " + std::to_string(poll);
    for (const button_press& press : presses) {
        body += std::string(" ") + button_name(press.button) + (press.down ? "+" : "-");
    }
    return body + "\n";
}

std::string pause_body(long poll, long count) {
    return "P " + std::to_string(poll) + " " + std::to_string(count) + "\n";
}

std::string victory_body(long poll) {
    return "V " + std::to_string(poll) + "\n";
}

// The order of the mixed values is part of the result, so both programs must mix them alike.
unsigned long rules_hash() {
    std::uint32_t hash = fnv1a_start;
    auto mix = [&hash](long value) {
        // Four bytes, low byte first, whatever the machine's byte order or width of long: 258 goes
        // in as 2, 1, 0, 0.
        for (int i = 0; i < 4; ++i) {
            hash = fnv1a_byte(hash, static_cast<unsigned char>((value >> (8 * i)) & 0xff));
        }
    };
    mix(board_cols);
    mix(board_rows);
    for (const unit_stats& unit : dark_unit_stats) {
        mix(unit.attack);
        mix(unit.defence);
        mix(unit.movement);
        mix(unit.attack_range);
        mix(unit.unit_type);
    }
    return hash;
}

// The values follow the order of hello's fields.
hello this_program() {
    return {network_protocol, game_version, random_generator, rules_hash()};
}

// Stops at the first difference, protocol before the rest, so the player is told one reason even
// when several apply.
std::string hello_difference(const hello& mine, const hello& theirs) {
    auto differs = [](const char* what, const std::string& a, const std::string& b) {
        return std::string(what) + " differs: this program has " + a + ", the other " + b + ".";
    };
    if (mine.protocol != theirs.protocol) {
        return differs("The network protocol", std::to_string(mine.protocol),
                       std::to_string(theirs.protocol));
    }
    if (mine.program != theirs.program) {
        return differs("The version", mine.program, theirs.program);
    }
    if (mine.generator != theirs.generator) {
        return differs("The random generator", mine.generator, theirs.generator);
    }
    if (mine.rules != theirs.rules) {
        return differs("The rules", std::to_string(mine.rules), std::to_string(theirs.rules));
    }
    return "";
}
