/*
 * Builds the lines that a host or a guest reads while the two meet, and draws such a list on a
 * panel in the middle of back_buffer. The two builders draw nothing; show_meeting_panel takes
 * either list and centres it by its number of lines.
 */
#include "screens/meeting.h"

#include "platform/draw.h"
#include "platform/text.h"
#include "platform/window.h"
#include "screens/panel.h"

namespace {

// Wide enough for an address and the longest line, tall enough for the waiting panel's lines.
constexpr int meeting_half_width = 120;
constexpr int meeting_half_height = 56;
constexpr int meeting_line_height = 14;
// A machine with more addresses (bridges, tunnels) shows its first: they must fit the panel.
constexpr std::size_t meeting_address_count = 3;
constexpr const char* leave_line = "Escape leaves";

} // namespace

std::vector<std::string> waiting_lines(const std::vector<std::string>& addresses, int port) {
    std::vector<std::string> lines = {"Waiting for the other player",
                                      "on port " + std::to_string(port) + " at"};
    // The line above ends in "at", so something must follow it even without an address.
    if (addresses.empty()) {
        lines.push_back("this machine (no network address)");
    }
    for (std::size_t i = 0; i < addresses.size() && i < meeting_address_count; ++i) {
        lines.push_back(addresses[i]);
    }
    lines.push_back(leave_line);
    return lines;
}

std::vector<std::string> joining_lines(const std::string& address, int port) {
    return {"Joining the game hosted at", address + ":" + std::to_string(port), leave_line};
}

void show_meeting_panel(const std::vector<std::string>& lines) {
    // The panel and its lines are placed from back_buffer's size, so without one nothing is drawn.
    if (back_buffer == nullptr) {
        return;
    }
    draw_panel_sized(meeting_half_width, meeting_half_height);
    int shown = static_cast<int>(lines.size());
    for (int i = 0; i < shown; ++i) {
        // The block is centred on the middle: six lines, the most a host has, start 42 pixels
        // above it and the last starts 28 below.
        int y = panel_line_y(0.5) - shown * meeting_line_height / 2 + i * meeting_line_height;
        draw_text_centred(back_buffer, nullptr, lines[static_cast<std::size_t>(i)].c_str(),
                          panel_centre_x(), y, black_value, colour_white);
    }
    present_frame();
}
