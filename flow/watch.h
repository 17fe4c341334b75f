// Watching a recorded game (flow/recording.h) in the real window: its start state restored, its
// input handed to the game at the polls it came, each pause making the polls it made, and its
// checkpoints compared at every turn start. The player's thinking time is kept, long pauses are
// cut to a second; (A) changes the speed, (B) pauses, Escape or L and R leave. Nothing is saved
// or recorded, and the random position is left as it was found.
#pragma once

#include <string>

// A pause of the players longer than this is cut to it.
constexpr long longest_thought_ms = 1000;
// The speeds (A) cycles through.
constexpr int watch_speeds[] = {1, 2, 4, 8};
constexpr int watch_speed_count = 4;

// Plays the recording in the file from its start to its end, or until the viewer leaves or it
// stops at a mismatch. Returns what the viewer must be told: empty when it played to its end
// or the viewer left.
std::string watch_recording(const std::string& path);
// Watches a file and shows what it has to say on a panel (screens/watching.h); the programs'
// entry for --watch and the title page's. The title music is off while it plays.
void watch_and_tell(const std::string& path);

// Whether the watched game has come to its victory panel, where it waits for the viewer.
bool watch_at_end();

// The speed the viewer chose and whether the watching is paused (for tests).
int watch_speed();
bool watch_paused();
