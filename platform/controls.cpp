/*
 * Turns the text of a controls file into rows for player_rows. load_controls reads the file and
 * passes its text to read_controls, which takes it line by line: row_of gives a row or a reason,
 * keep_row stores the row, and note_bad_line records the reason. joystick_device must already be
 * set for the open joystick, since button rows are tagged with it as they are read.
 */
#include "platform/controls.h"

#include <iterator>

#include "platform/checked_text.h"
#include "platform/files.h"
#include "platform/log.h"

namespace {

struct key_name {
    const char* name;
    SDLKey key;
};

// The keys a controls file names beside the letters and digits, which are named by themselves.
// F11 is the window's (full screen) and no button of the game's.
constexpr key_name key_names[] = {
    {"up", SDLK_UP},
    {"down", SDLK_DOWN},
    {"left", SDLK_LEFT},
    {"right", SDLK_RIGHT},
    {"space", SDLK_SPACE},
    {"return", SDLK_RETURN},
    {"tab", SDLK_TAB},
    {"escape", SDLK_ESCAPE},
    {"backspace", SDLK_BACKSPACE},
    {"insert", SDLK_INSERT},
    {"delete", SDLK_DELETE},
    {"home", SDLK_HOME},
    {"end", SDLK_END},
    {"pageup", SDLK_PAGEUP},
    {"pagedown", SDLK_PAGEDOWN},
    {"lshift", SDLK_LSHIFT},
    {"rshift", SDLK_RSHIFT},
    {"lctrl", SDLK_LCTRL},
    {"rctrl", SDLK_RCTRL},
    {"lalt", SDLK_LALT},
    {"ralt", SDLK_RALT},
    {"kpenter", SDLK_KP_ENTER},
    {"kp0", SDLK_KP0},
    {"kp1", SDLK_KP1},
    {"kp2", SDLK_KP2},
    {"kp3", SDLK_KP3},
    {"kp4", SDLK_KP4},
    {"kp5", SDLK_KP5},
    {"kp6", SDLK_KP6},
    {"kp7", SDLK_KP7},
    {"kp8", SDLK_KP8},
    {"kp9", SDLK_KP9},
    {"f1", SDLK_F1},
    {"f2", SDLK_F2},
    {"f3", SDLK_F3},
    {"f4", SDLK_F4},
    {"f5", SDLK_F5},
    {"f6", SDLK_F6},
    {"f7", SDLK_F7},
    {"f8", SDLK_F8},
    {"f9", SDLK_F9},
    {"f10", SDLK_F10},
    {"f12", SDLK_F12},
};

// The highest joystick button number SDL 1.2 gives (a Uint8).
constexpr long long highest_joystick_button = 255;

// The key of a name, or SDLK_UNKNOWN. SDL 1.2's letters and digits are their own characters.
SDLKey key_named(const std::string& name) {
    // Only lower case matches: "z" is a key, "Z" is not.
    if (name.size() == 1 &&
        ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9'))) {
        return static_cast<SDLKey>(name[0]);
    }
    for (const key_name& k : key_names) {
        if (name == k.name) {
            return k.key;
        }
    }
    return SDLK_UNKNOWN;
}

// A line as a message shows it: printable ASCII only, cut to controls_shown_limit.
std::string shown(const std::string& line) {
    std::string text;
    for (std::size_t i = 0; i < line.size() && i < controls_shown_limit; ++i) {
        char c = line[i];
        // Control characters and bytes beyond ASCII become '?', so a damaged file cannot put them
        // in the log.
        text += c >= ' ' && c <= '~' ? c : '?';
    }
    if (line.size() > controls_shown_limit) {
        text += "...";
    }
    return text;
}

// The row a line gives, or the reason it gives none.
const char* row_of(const std::string& line, button_device pad, button_row& row) {
    std::vector<std::string> words = words_of(line);
    if (words.size() < 3 || words[1] != "=") {
        return "not \"action = key\" nor \"action = button N\"";
    }
    game_button button = button_named(words[0]);
    if (button == no_game_button) {
        return "no such action";
    }
    if (words.size() == 3) {
        SDLKey key = key_named(words[2]);
        if (key == SDLK_UNKNOWN) {
            return "no such key";
        }
        row = {device_keyboard, key, button};
        return nullptr;
    }
    long long number = 0;
    // The count is tested first, so words[3] is read only when it exists.
    if (words.size() != 4 || words[2] != "button" ||
        !parse_number(words[3], 0, highest_joystick_button, number)) {
        return "not \"action = key\" nor \"action = button N\" (N from 0 to 255)";
    }
    row = {pad, static_cast<int>(number), button};
    return nullptr;
}

// Keeps one row for each device and code, since row_button stops at the first match and a later
// duplicate would never be seen. Several keys may still share one button.
void keep_row(std::vector<button_row>& rows, const button_row& row) {
    for (button_row& kept : rows) {
        if (kept.device == row.device && kept.code == row.code) {
            kept = row;
            return;
        }
    }
    rows.push_back(row);
}

void note_bad_line(controls_reading& reading, std::size_t number, const std::string& line,
                   const char* reason) {
    // The first 20 bad lines are named, the next adds the closing note, and the size of 21 then
    // keeps out the rest.
    if (reading.messages.size() < controls_messages_limit) {
        reading.messages.push_back("line " + std::to_string(number) + " \"" + shown(line) +
                                   "\": " + reason + ", left out");
    } else if (reading.messages.size() == controls_messages_limit) {
        reading.messages.push_back("more bad lines, not named");
    }
}

} // namespace

controls_reading read_controls(const std::string& text, button_device pad) {
    controls_reading reading;
    // A file written by hand may end its last line without a line end.
    std::string whole = text.empty() || text.back() == '\n' ? text : text + '\n';
    // The reader points into whole, which therefore has to live as long as the loop.
    line_reader reader = lines_of(whole);
    std::string line;
    while (next_line(reader, line)) {
        // A file with CRLF line ends leaves a '\r' here, which would otherwise become part of the
        // last word and spoil its name or number.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Skipped lines still count in lines_read, so a message's number matches the line in the
        // file. A line of spaces is not empty and is reported as bad.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        button_row row{};
        const char* reason = row_of(line, pad, row);
        // The limit is looked at only for a good line, so a bad one keeps its own reason.
        if (reason == nullptr && reading.rows.size() >= controls_rows_limit) {
            reason = "more rows than 64";
        }
        if (reason != nullptr) {
            note_bad_line(reading, reader.lines_read, line, reason);
            continue;
        }
        keep_row(reading.rows, row);
    }
    return reading;
}

void load_controls(const std::string& path) {
    // Cleared before reading, so that a missing or refused file leaves only button_table in force
    // and not rows from an earlier load.
    player_rows.clear();
    std::string text;
    read_result result = read_file_bounded(path, controls_size_limit, text);
    if (result == read_missing) {
        return;
    }
    if (result != read_ok) {
        log_line("Controls file %s: %s, not used", path.c_str(),
                 result == read_too_large ? "larger than 16384 bytes" : "cannot be read");
        return;
    }
    controls_reading reading = read_controls(text, joystick_device);
    for (const std::string& message : reading.messages) {
        log_line("Controls file %s: %s", path.c_str(), message.c_str());
    }
    player_rows = reading.rows;
}
