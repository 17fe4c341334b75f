// What a watched game shows besides the game: the line in the top bar's right end that says
// what is shown ("Recording 2x", paused, at its end), and the panel of a message after it.
#pragma once

#include <string>
#include <vector>

// What the line says: the speed, whether the watching is paused, whether the game came to its
// end (or the viewer is leaving it).
struct watch_line {
    int speed;
    bool paused;
    bool at_end;
};
// Puts the line over back_buffer, keeping what it covers; take_off_watch_line puts that back.
// A frame is shown between the two.
void put_on_watch_line(const watch_line& line);
void take_off_watch_line();

// What a watch has to tell, in the lines its panel shows: cut at its spaces, a word longer than a
// line (a path) going on over the next lines; at most five lines, for which the longest word
// gives up its beginning, so that a long path still shows the file's name and what follows it.
std::vector<std::string> watch_message_lines(const std::string& message);
// Shows those lines on a panel and waits for a fresh press, or the keys that leave a watch.
// Nothing for an empty message.
void show_watch_message(const std::string& message);
