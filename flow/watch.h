// Watching a recorded game (flow/recording.h) in the real window: its start state restored, its
// input handed to the game at the polls it came, each pause making the polls it made, and its
// checkpoints compared at every turn start. The player's thinking time is kept, as the recording
// has it (cut to a second); (A) changes the speed, (B) pauses, Escape or L and R leave. Nothing is
// saved or recorded, and the random position is left as it was found.
#pragma once

#include <string>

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

// The speed the viewer chose, whether the watching is paused and the polls the watched game has
// made (for tests).
int watch_speed();
bool watch_paused();
long watch_polls();
