// The panels of a network game's meeting: the host waiting for its guest, showing where it can
// be reached, and the guest joining its host.
#pragma once

#include <string>
#include <vector>

// The host's lines: what it waits for, the port, this machine's addresses (the first few), and
// how to leave.
std::vector<std::string> waiting_lines(const std::vector<std::string>& addresses, int port);
// The guest's lines: whom it joins, and how to leave.
std::vector<std::string> joining_lines(const std::string& address, int port);
// Draws the lines on a panel over the screen as it is, and shows the frame; the caller waits.
void show_meeting_panel(const std::vector<std::string>& lines);
