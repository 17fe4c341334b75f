/*
 * Turns a running game into checked text and back. capture_game copies the globals into a
 * game_state, and encode_game writes that as keyed lines and three letter grids, closed by a
 * checksum; decode_game and restore_game go the opposite way. The reader takes the lines in the
 * order they were written, with no search by key, so encode_game and decode_fields must change
 * together. The first refusal ends the read, and its reason comes back in error. Decoding leaves
 * the globals alone, so a refused text does not disturb the running game.
 */
#include "battle/game_text.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "battle/music.h"
#include "platform/draw.h"
#include "platform/checked_text.h"
#include "platform/input.h"
#include "platform/random.h"

namespace {

// One letter per terrain code, from Plain (8) to the Light's castle (15).
constexpr const char terrain_letters[] = "PGFWRNDL";
constexpr int first_terrain = terrain_plain;
constexpr char no_unit_letter = '.';
constexpr char move_over_letter = '-';
constexpr std::size_t generator_limit = 31;

// Both numbers arrive as long, so every format needs long conversions, and two says whether b is
// passed on. snprintf stops at 63 characters; the longest line, a key with two numbers, stays
// below that.
void add_line(std::string& text, const char* format, long a, long b = 0, bool two = false) {
    char line[64];
    if (two) {
        std::snprintf(line, sizeof line, format, a, b);
    } else {
        std::snprintf(line, sizeof line, format, a);
    }
    text += line;
    text += '\n';
}

// A value no game holds (a board never generated) is written as a letter the reader refuses.
constexpr char unreadable_letter = '?';

// Each square's letter in the three grids.
char terrain_letter(const game_state& state, int col, int row) {
    // The code becomes an index into the letters: 13 - 8 = 5 gives 'N'. The range test has to come
    // before that index is used.
    int code = state.terrain[col][row];
    bool known = code >= first_terrain && code <= terrain_light_castle;
    return known ? terrain_letters[code - first_terrain] : unreadable_letter;
}

char unit_letter(const game_state& state, int col, int row) {
    int type = state.unit_type[col][row];
    if (type == no_unit) {
        return no_unit_letter;
    }
    return type >= 0 && type < unit_type_count ? static_cast<char>('0' + type) : unreadable_letter;
}

// The unit's type is asked first, so an empty square is written as a dot whatever its moves_left
// holds. One letter leaves room for 0 to 9 moves; a larger count would come out as '?' and be
// refused on reading.
char moves_letter(const game_state& state, int col, int row) {
    int moves = state.moves_left[col][row];
    if (state.unit_type[col][row] == no_unit) {
        return no_unit_letter;
    }
    if (moves == move_over) {
        return move_over_letter;
    }
    return moves >= 0 && moves <= 9 ? static_cast<char>('0' + moves) : unreadable_letter;
}

// A grid under its title: board_rows lines of board_cols letters, as read_grid reads it.
void write_grid(std::string& text, const char* title, const game_state& state,
                char (*letter)(const game_state&, int col, int row)) {
    text += title;
    text += '\n';
    for (int row = 0; row < board_rows; ++row) {
        for (int col = 0; col < board_cols; ++col) {
            text += letter(state, col, row);
        }
        text += '\n';
    }
}

// The text's lines and why a read was refused.
struct field_reader {
    line_reader lines;
    std::string error;
};

// Adds the reason to a failed read of the plain line_reader, so that callers need only return
// false.
bool next_line(field_reader& reader, std::string& line) {
    if (!next_line(reader.lines, line)) {
        reader.error = "the file ends too soon";
        return false;
    }
    return true;
}

// "key n" or "key n m", each number within its bounds.
bool read_numbers(field_reader& reader, const char* key, std::size_t count, const long long* low,
                  const long long* high, long long* values) {
    std::string line;
    if (!next_line(reader, line)) {
        return false;
    }
    std::vector<std::string> words = words_of(line);
    // A key with no number after it counts as missing, while the right key with the wrong count of
    // numbers is out of range: "cpu 1" has two words where three are needed.
    if (words.size() < 2 || words[0] != key) {
        reader.error = std::string("\"") + key + "\" is missing";
        return false;
    }
    bool fits = words.size() == count + 1;
    // Runs only when the word count is right, so words[i + 1] exists. The first bad number stops
    // the loop and leaves the later values unset.
    for (std::size_t i = 0; fits && i < count; ++i) {
        fits = parse_number(words[i + 1], low[i], high[i], values[i]);
    }
    if (!fits) {
        reader.error = std::string("\"") + key + "\" is out of range";
        return false;
    }
    return true;
}

bool read_number(field_reader& reader, const char* key, long long low, long long high,
                 long long& value) {
    return read_numbers(reader, key, 1, &low, &high, &value);
}

bool expect_line(field_reader& reader, const char* expected) {
    std::string line;
    if (!next_line(reader, line)) {
        return false;
    }
    // The whole line has to match; a title with anything after it is refused.
    if (line != expected) {
        reader.error = std::string("\"") + expected + "\" is missing";
        return false;
    }
    return true;
}

// A grid of board_rows lines of board_cols letters under its title; letter_value gives -100
// for a letter that does not belong.
bool read_grid(field_reader& reader, const char* title, int (*letter_value)(char),
               int grid[board_cols][board_rows]) {
    if (!expect_line(reader, title)) {
        return false;
    }
    for (int row = 0; row < board_rows; ++row) {
        std::string line;
        if (!next_line(reader, line)) {
            return false;
        }
        // The width is settled before the loop below indexes line[col]. The 20 in the message is
        // plain text and does not follow board_cols.
        if (line.size() != static_cast<std::size_t>(board_cols)) {
            reader.error = std::string("a line of the ") + title + " is not 20 squares wide";
            return false;
        }
        for (int col = 0; col < board_cols; ++col) {
            int value = letter_value(line[col]);
            // One value is reserved for refusal because no_unit, moves_empty and move_over are
            // good results here. None of them may ever be given the value -100.
            if (value == -100) {
                reader.error = std::string("the ") + title + " hold an unknown letter";
                return false;
            }
            grid[col][row] = value;
        }
    }
    return true;
}

int terrain_value(char letter) {
    // strchr also finds the string's closing zero, so without the first test a zero byte would
    // read as 8 + 8 = 16, a code past the last terrain.
    const char* found = letter == '\0' ? nullptr : std::strchr(terrain_letters, letter);
    return found == nullptr ? -100 : first_terrain + static_cast<int>(found - terrain_letters);
}

int unit_value(char letter) {
    if (letter == no_unit_letter) {
        return no_unit;
    }
    return letter >= '0' && letter < '0' + unit_type_count ? letter - '0' : -100;
}

// Empty squares read as moves_empty; the type decides later whether the value fits.
int moves_value(char letter) {
    if (letter == no_unit_letter) {
        return moves_empty;
    }
    if (letter == move_over_letter) {
        return move_over;
    }
    return letter >= '0' && letter <= '9' ? letter - '0' : -100;
}

// Accepts 1 to 31 lower-case letters, digits and hyphens. Spaces and line breaks are shut out, so
// the name cannot spill into the next field.
bool generator_name_fits(const std::string& name) {
    if (name.empty() || name.size() > generator_limit) {
        return false;
    }
    for (char c : name) {
        bool fits = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!fits) {
            return false;
        }
    }
    return true;
}

// What the rules say of a board: units stand on Plain or Grasslands, with moves their type
// allows; both sides have units; the selection is a unit of the side to move.
bool check_rules(const game_state& state, std::string& error) {
    // Indexed by side: type / 4 gives 0 for types 0 to 3 and 1 for types 4 to 7. unit_value has
    // already refused every letter that is neither a type nor the dot.
    int units[2] = {0, 0};
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            int type = state.unit_type[col][row];
            int moves = state.moves_left[col][row];
            if (type == no_unit) {
                // The units and the moves are read as separate grids and meet only here: a dot in
                // the first needs a dot at the same square of the second.
                if (moves != moves_empty) {
                    error = "moves on an empty square";
                    return false;
                }
                continue;
            }
            int terrain = state.terrain[col][row];
            if (terrain != terrain_plain && terrain != terrain_grasslands) {
                error = "a unit stands where no unit can";
                return false;
            }
            // The rules' own table: the text may be read before start-up has filled unit_table.
            if (moves == moves_empty || moves > dark_unit_stats[type % 4].movement) {
                // Both sides share one set of figures, so type 6 is held against entry 2. A unit
                // whose moves were written as a dot ends here too.
                error = "a unit has moves its type does not have";
                return false;
            }
            ++units[type / 4];
        }
    }
    if (units[side_dark] == 0 || units[side_light] == 0) {
        error = "a side has no units";
        return false;
    }
    // The reader bounded this number only by the size of the board. The true limit is the side's
    // own army, known once the loops have counted it.
    if (state.units_to_move > units[state.current_player]) {
        error = "more units to move than the side has";
        return false;
    }
    // Column -1 alone means that nothing is chosen. decode_view has refused a real column with row
    // -1, so both indexes lie on the board.
    const square& chosen = state.selection;
    if (chosen.col != -1) {
        int type = state.unit_type[chosen.col][chosen.row];
        if (type == no_unit || type / 4 != state.current_player) {
            error = "the selection is no unit of the side to move";
            return false;
        }
    }
    return true;
}

// Where the generator stands: its name, its seed and its draws.
bool decode_generator(field_reader& reader, game_state& state) {
    long long value = 0;
    std::string line;
    if (!next_line(reader, line)) {
        return false;
    }
    // The prefix has ten characters. A shorter line already fails the comparison, so substr(10) is
    // never asked to start past the end; a prefix with no name after it is refused for being
    // empty.
    if (line.compare(0, 10, "generator ") != 0 || !generator_name_fits(line.substr(10))) {
        reader.error = "\"generator\" is missing";
        return false;
    }
    state.generator = line.substr(10);
    // The upper bound is the largest 32-bit unsigned value. It travels in a long long and is
    // narrowed only after the check.
    if (!read_number(reader, "seed", 0, 4294967295LL, value)) {
        return false;
    }
    state.seed = static_cast<unsigned>(value);
    if (!read_number(reader, "draws", 0, game_draws_limit, value)) {
        return false;
    }
    state.draws = static_cast<long>(value);
    return true;
}

// Whose turn it is and how far it has gone: the phase, the turn, the side to move, who plays
// each side and the units still to move.
bool decode_turn(field_reader& reader, game_state& state) {
    long long value = 0;
    if (!read_number(reader, "phase", phase_banner, phase_passes, value)) {
        return false;
    }
    state.phase = static_cast<int>(value);
    if (!read_number(reader, "turn", 1, game_turn_limit, value)) {
        return false;
    }
    state.turn_number = static_cast<int>(value);
    if (!read_number(reader, "side", side_dark, side_light, value)) {
        return false;
    }
    state.current_player = static_cast<int>(value);
    // Each flag must be 0 or 1, as side_is_computer takes only 1 for a computer.
    const long long flag_low[2] = {0, 0};
    const long long flag_high[2] = {1, 1};
    long long pair[2] = {0, 0};
    if (!read_numbers(reader, "cpu", 2, flag_low, flag_high, pair)) {
        return false;
    }
    state.player_is_cpu[0] = static_cast<int>(pair[0]);
    state.player_is_cpu[1] = static_cast<int>(pair[1]);
    if (!read_number(reader, "to-move", 0, board_cols * board_rows, value)) {
        return false;
    }
    state.units_to_move = static_cast<int>(value);
    return true;
}

// The selection, the cursor and the battle music's mood.
bool decode_view(field_reader& reader, game_state& state) {
    const long long square_low[2] = {-1, -1};
    const long long square_high[2] = {board_cols - 1, board_rows - 1};
    long long pair[2] = {0, 0};
    if (!read_numbers(reader, "selection", 2, square_low, square_high, pair)) {
        return false;
    }
    state.selection = {static_cast<int>(pair[0]), static_cast<int>(pair[1])};
    // clear_selection resets the column and leaves the row, so "selection -1 7" is an ordinary way
    // to say that nothing is chosen and passes. "selection 4 -1" names a column without a row and
    // is refused.
    if (state.selection.col != -1 && state.selection.row == -1) {
        reader.error = "\"selection\" is out of range";
        return false;
    }
    const long long cursor_low[2] = {0, 0};
    if (!read_numbers(reader, "cursor", 2, cursor_low, square_high, pair)) {
        return false;
    }
    state.cursor_col = static_cast<int>(pair[0]);
    state.cursor_row = static_cast<int>(pair[1]);
    long long value = 0;
    if (!read_number(reader, "mood", mood_light, mood_dark, value)) {
        return false;
    }
    state.music_mood = static_cast<int>(value);
    return true;
}

// The chain stops at the first refusal, so a later reader never starts from the wrong line or
// overwrites the reason.
bool decode_fields(field_reader& reader, game_state& state) {
    return decode_generator(reader, state) && decode_turn(reader, state) &&
           decode_view(reader, state) &&
           read_grid(reader, "terrain", terrain_value, state.terrain) &&
           read_grid(reader, "units", unit_value, state.unit_type) &&
           read_grid(reader, "moves", moves_value, state.moves_left);
}

} // namespace

// The caller supplies phase. The terrain is read out of terrain_map, which must exist by then.
// winner is not recorded; restore_game sets it to no_side.
game_state capture_game(int phase) {
    game_state state{};
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            state.terrain[col][row] = terrain_at(col, row);
            state.unit_type[col][row] = board[col][row].unit_type;
            state.moves_left[col][row] = board[col][row].moves_left;
        }
    }
    state.player_is_cpu[0] = player_is_cpu[0];
    state.player_is_cpu[1] = player_is_cpu[1];
    state.current_player = current_player;
    state.turn_number = turn_number;
    state.units_to_move = units_to_move;
    state.phase = phase;
    state.selection = selection;
    state.cursor_col = cursor_col;
    state.cursor_row = cursor_row;
    state.music_mood = music_mood;
    state.generator = random_generator;
    state.seed = random_seed;
    state.draws = random_draws;
    return state;
}

// Expects a state that decode_game accepted or capture_game made from a generated board, since
// new_unit uses the type as an index unchecked. unit_table and terrain_map must be set up
// beforehand. state.phase is not put back here; acting on it is left to the caller.
bool restore_game(const game_state& state) {
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            write_pixel(terrain_map, col, row, static_cast<Uint32>(state.terrain[col][row]));
            int type = state.unit_type[col][row];
            if (type == no_unit) {
                board[col][row] = empty_cell;
                continue;
            }
            // Attack, defence and range come from the rules, never from the file.
            board[col][row] = new_unit(type);
            // new_unit hands out the type's full movement, so the saved count has to go in after
            // it. Otherwise a unit with 1 move left would get its whole turn back.
            board[col][row].moves_left = state.moves_left[col][row];
        }
    }
    player_is_cpu[0] = state.player_is_cpu[0];
    player_is_cpu[1] = state.player_is_cpu[1];
    current_player = state.current_player;
    turn_number = state.turn_number;
    units_to_move = state.units_to_move;
    selection = state.selection;
    cursor_col = state.cursor_col;
    cursor_row = state.cursor_row;
    music_mood = state.music_mood;
    winner = no_side;
    // A seed and a count of draws mark the same position only under the same generator. Everything
    // else is in place by now, so false means that the random sequence differs, not that the game
    // failed to load.
    if (state.generator != random_generator) {
        seed_random();
        return false;
    }
    restore_random(state.seed, state.draws);
    return true;
}

std::string encode_game(const game_state& state) {
    std::string text;
    // decode_game counts the 14 characters before the number, so a new name here means new offsets
    // there.
    add_line(text, "corvanth-game %ld", game_text_version);
    text += "generator " + state.generator + "\n";
    add_line(text, "seed %lu", static_cast<long>(state.seed));
    add_line(text, "draws %ld", state.draws);
    add_line(text, "phase %ld", state.phase);
    add_line(text, "turn %ld", state.turn_number);
    add_line(text, "side %ld", state.current_player);
    add_line(text, "cpu %ld %ld", state.player_is_cpu[0], state.player_is_cpu[1], true);
    add_line(text, "to-move %ld", state.units_to_move);
    add_line(text, "selection %ld %ld", state.selection.col, state.selection.row, true);
    add_line(text, "cursor %ld %ld", state.cursor_col, state.cursor_row, true);
    add_line(text, "mood %ld", state.music_mood);
    write_grid(text, "terrain", state, terrain_letter);
    write_grid(text, "units", state, unit_letter);
    write_grid(text, "moves", state, moves_letter);
    char check[32];
    // The checksum covers all the text so far, including the line break of the last grid. The key,
    // eight hexadecimal digits and a line break make 15 characters, which fit the buffer.
    std::snprintf(check, sizeof check, "check %08" PRIx32 "\n", fnv1a(text.data(), text.size()));
    return text + check;
}

// The tests go from coarse to fine: size, name, version, checksum, fields, the end of the fields,
// rules. The version is judged before the checksum, so a text with another version number is
// reported as that and not as damaged.
bool decode_game(const std::string& text, game_state& state, std::string& error) {
    if (text.empty()) {
        error = "the file is empty";
        return false;
    }
    if (text.size() > game_text_limit) {
        error = "the file is too large";
        return false;
    }
    field_reader reader{lines_of(text), ""};
    std::string line;
    if (!next_line(reader, line) || line.compare(0, 14, "corvanth-game ") != 0) {
        error = "this is not a saved game";
        return false;
    }
    long long version = 0;
    if (!parse_number(line.c_str() + 14, line.c_str() + line.size(), 0, 999999, version) ||
        version != game_text_version) {
        error = "it was saved by another version of the game";
        return false;
    }
    // The checksum's line is the last; everything before it is what it covers.
    std::size_t last = text.rfind("check ", text.size() - 1);
    char expected[32];
    std::snprintf(expected, sizeof expected, "check %08" PRIx32 "\n",
                  fnv1a(text.data(), last == std::string::npos ? 0 : last));
    // Fails when there is no check line, when "check " stands in the middle of a line, or when the
    // tail differs from the expected one. The comparison runs to the end of the text, so the final
    // line break must be there and nothing may follow it. The first test must stay first, because
    // the others use last as a position.
    if (last == std::string::npos || (last > 0 && text[last - 1] != '\n') ||
        text.compare(last, std::string::npos, expected) != 0) {
        error = "the file is damaged (its checksum is wrong)";
        return false;
    }
    if (!decode_fields(reader, state)) {
        error = reader.error;
        return false;
    }
    // The grids must end exactly where the check line begins. An extra line between them can be
    // covered by a correct checksum, so only this test catches it.
    if (reader.lines.position != last) {
        error = "the file holds more than a game";
        return false;
    }
    return check_rules(state, error);
}

// Compares the encoded texts, so whatever the text leaves out makes no difference, such as
// moves_left on an empty square. The seed and the draws do count: two equal boards with different
// random sequences ahead are different games.
bool same_game(const game_state& a, const game_state& b) {
    game_state left = a;
    game_state right = b;
    left.cursor_col = right.cursor_col = 0;
    left.cursor_row = right.cursor_row = 0;
    return encode_game(left) == encode_game(right);
}
