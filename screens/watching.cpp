#include "screens/watching.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/checked_text.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "platform/window.h"
#include "screens/panel.h"

namespace {

// The line, in the top bar's right end.
constexpr int overlay_x = 228;
constexpr int overlay_width = 92;
constexpr int overlay_height = 14;
std::vector<Uint32> under_overlay;

} // namespace

void put_on_watch_line(const watch_line& line) {
    if (back_buffer == nullptr) {
        return;
    }
    under_overlay.clear();
    for (int y = 0; y < overlay_height; ++y) {
        for (int x = overlay_x; x < overlay_x + overlay_width; ++x) {
            under_overlay.push_back(read_pixel(back_buffer, x, y));
        }
    }
    fill_rect(back_buffer, overlay_x, 0, overlay_x + overlay_width - 1, overlay_height - 1,
              colour_from_code(colour_black));
    char text[48];
    if (line.at_end) {
        std::snprintf(text, sizeof text, "Recording: end");
    } else {
        std::snprintf(text, sizeof text, "Recording %dx%s", line.speed, line.paused ? " ||" : "");
    }
    draw_text(back_buffer, nullptr, text, overlay_x + 3, 1, colour_from_code(colour_white), -1);
}

void take_off_watch_line() {
    if (back_buffer == nullptr) {
        return;
    }
    std::size_t i = 0;
    for (int y = 0; y < overlay_height; ++y) {
        for (int x = overlay_x; x < overlay_x + overlay_width; ++x) {
            write_pixel(back_buffer, x, y, under_overlay[i++]);
        }
    }
}

namespace {

// A panel holds about this many characters a line, and this many lines.
constexpr std::size_t message_line_length = 25;
constexpr std::size_t message_line_count = 5;

// Cut into lines at spaces; a word longer than a line goes on over as many lines as it needs.
std::vector<std::string> wrapped(const std::vector<std::string>& words) {
    std::vector<std::string> lines;
    std::string line;
    for (std::string word : words) {
        if (!line.empty() && line.size() + 1 + word.size() > message_line_length) {
            lines.push_back(line);
            line.clear();
        } else if (!line.empty()) {
            line += ' ';
        }
        while (word.size() > message_line_length) {
            lines.push_back(word.substr(0, message_line_length));
            word.erase(0, message_line_length);
        }
        line += word;
    }
    lines.push_back(line);
    return lines;
}

} // namespace

std::vector<std::string> watch_message_lines(const std::string& message) {
    std::vector<std::string> words = words_of(message);
    std::vector<std::string> lines = wrapped(words);
    // Too long for the panel: the longest word (a path, as a rule) loses its beginning, so that
    // its end (the file's name) and the words after it (the reason) are still shown.
    while (lines.size() > message_line_count) {
        auto longest = std::max_element(
            words.begin(), words.end(),
            [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        if (longest->size() <= message_line_length) {
            break;
        }
        std::size_t excess = (lines.size() - message_line_count) * message_line_length;
        std::size_t size = longest->size() > message_line_length + excess ? longest->size() - excess
                                                                          : message_line_length;
        *longest = "..." + longest->substr(longest->size() - (size - 3));
        lines = wrapped(words);
    }
    lines.resize(std::min(lines.size(), message_line_count));
    return lines;
}

void show_watch_message(const std::string& message) {
    if (message.empty() || back_buffer == nullptr) {
        return;
    }
    draw_panel();
    std::vector<std::string> lines = watch_message_lines(message);
    int shown = static_cast<int>(lines.size());
    for (int i = 0; i < shown; ++i) {
        int y = panel_line_y(0.5) - shown * 7 + i * 14;
        draw_text_centred(back_buffer, nullptr, lines[static_cast<std::size_t>(i)].c_str(),
                          panel_centre_x(), y, black_value, colour_white);
    }
    present_frame();
    wait_for_fresh_press(press_action_or_leave);
}
