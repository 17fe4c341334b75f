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

void show_watch_message(const std::string& message) {
    if (message.empty() || back_buffer == nullptr) {
        return;
    }
    draw_panel();
    // Cut into lines at spaces; a panel holds about 25 characters a line and five lines.
    constexpr std::size_t line_length = 25;
    constexpr int line_count = 5;
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& word : words_of(message)) {
        if (!line.empty() && line.size() + 1 + word.size() > line_length) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word.substr(0, line_length);
    }
    lines.push_back(line);
    int shown = std::min<int>(line_count, static_cast<int>(lines.size()));
    for (int i = 0; i < shown; ++i) {
        int y = panel_line_y(0.5) - shown * 7 + i * 14;
        draw_text_centred(back_buffer, nullptr, lines[static_cast<std::size_t>(i)].c_str(),
                          panel_centre_x(), y, black_value, colour_white);
    }
    present_frame();
    wait_for_fresh_press(press_action_or_leave);
}
