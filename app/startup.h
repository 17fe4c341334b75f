// Start-up and shut-down: the log, SDL, the video mode, the buffers, the font, the mixer and
// every resource of "Data/".
#pragma once

// Hands shutdown_game and the handheld's notice to the fatal path, change_volume to the volume
// keys and saving's and the recorder's entries to the turn loop's hooks (flow/hooks.h) first;
// returns with everything loaded, or ends the program through exit_with_error. A second copy of
// the program in the same folder (another_copy_running) saves and records nothing.
void startup_game();
// Releases whatever is loaded, from any partial state, and closes the log last.
void shutdown_game();
void init_al2sdl();
