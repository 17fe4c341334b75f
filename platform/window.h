// The video mode, the screen and the game's buffer, and presenting frames. The game draws every
// frame into its 320 x 240 buffer (`back_buffer`, through platform/draw.h); the desktop flavour
// shows it in a window at a whole-number scale, every game pixel an n x n block, or full screen at
// the largest whole scale with black around it. A frame identical to the one last presented is not
// presented again, so that a waiting program costs next to nothing.
#pragma once

#include <SDL.h>

#include "platform/build.h"

// The flags every surface of the build is made with, and the screen's size.
constexpr Uint32 surface_flags = handheld_build ? SDL_HWSURFACE : SDL_SWSURFACE;
constexpr int screen_width = 320;
constexpr int screen_height = 240;

// The video surface that open_video_mode sets; every colour is mapped with its format.
extern SDL_Surface* screen_surface;
// The 320 x 240 surface all game drawing goes to, which present_frame shows. The handheld
// flavour and a scaled or full-screen desktop window have it apart from the screen (start-up
// makes the handheld's); the desktop flavour's window at scale 1 is the screen itself.
extern SDL_Surface* back_buffer;

// The scales `--scale` accepts.
constexpr int smallest_scale = 1;
constexpr int largest_scale = 8;
// The fitted window is at most this share of the desktop's height.
constexpr int fitted_height_percent = 85;

// Set before start-up (the desktop program's options): the window's scale, 0 to fit the
// desktop; and whether to start full screen.
extern int requested_scale;
extern bool requested_fullscreen;

// The largest whole scale whose picture fits: at most percent % of the height, at most the whole
// width; at least 1. A desktop of unknown size (0) gives 1.
int fitting_scale(int desktop_width, int desktop_height, int percent);

// Sets the video mode (16 bits, with the given flags), makes `screen_surface` and, where the
// picture is not the screen itself, `back_buffer`. At scale 1 in a window the game draws
// straight into the screen, as it always did. Returns false when SDL cannot set the mode.
bool open_video_mode(Uint32 flags);
// The desktop flavour's F11: from the window to full screen and back, showing the last presented
// frame at once. Keeps the mode it had when the new one cannot be set.
void toggle_fullscreen();
// The window was uncovered: the next present shows the frame again, and where the picture is a
// separate buffer the last presented frame is shown at once.
void redraw_exposed_window();
// Shows the game buffer, scaled as the mode wants, unless it is what was last presented.
void present_frame();
// Put over every frame as it is presented (put_on true) and taken off again after (false), so
// that the game's picture stays its own; nullptr for nothing. A watched recording says so here.
using frame_overlay_fn = void (*)(bool put_on);
extern frame_overlay_fn frame_overlay;
// What the window shows: its scale and whether it is full screen (for tests and benchmarks).
int shown_scale();
bool shown_fullscreen();
