// SDL's own start and stop, and its last error.
#pragma once

// Starts every subsystem the game uses and logs the SDL it was built for and the one it runs
// on; ends the program through the fatal path when SDL cannot start.
void start_sdl();
// Stops SDL, which also closes the joystick and releases the video surface.
void stop_sdl();
const char* sdl_error();
