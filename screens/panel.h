// The white panel with a black border that the banner, the victory and the stats screens draw
// over the board, and the wait for a fresh press that they share.
#pragma once

#include "platform/input.h"

// Lines on the panel are black text (black_value) on a white box (colour_white).
void draw_panel();
// The same panel, as wide and as tall as asked, for lines longer or more than draw_panel's.
void draw_panel_sized(int half_width, int half_height);
// Shows the frame as it is, pauses, then draws the panel. Returns false, with no panel, when a
// stop was asked for in the pause, and the screen ends there.
bool open_panel_after(Uint32 pause_ms);
// What a wait for a fresh press takes for the press.
enum press_kind {
    // (A), (B) or the end button.
    press_action,
    // Those, or the keys that leave a watch, Escape or L and R together: a viewer who leaves is
    // never held by a panel that only (A) would close.
    press_action_or_leave,
};
// Polls until no button of the press is held, then until one is pressed, then until it is
// released. For press_action_or_leave, what was set before the panel (the end action that
// started a watch, which stays set after its release, or a quit request) is forgotten instead
// of waited out, and so is the press once it is released.
void wait_for_fresh_press(press_kind kind = press_action);
// The top of a panel line at this fraction of back_buffer's height, and the panel's middle.
int panel_line_y(double fraction);
int panel_centre_x();
