#include "screens/panel.h"

#include "platform/draw.h"
#include "platform/input.h"
#include "platform/stop.h"
#include "platform/window.h"

namespace {

constexpr int panel_half_width = 80;
constexpr int panel_half_height = 40;

bool no_action() {
    return action_button == action_none;
}
bool some_action() {
    return action_button != action_none;
}

} // namespace

// Centred on back_buffer, whatever its size.
void draw_panel() {
    int centre_x = back_buffer->w / 2;
    int centre_y = back_buffer->h / 2;
    int x1 = centre_x - panel_half_width;
    int y1 = centre_y - panel_half_height;
    int x2 = centre_x + panel_half_width;
    int y2 = centre_y + panel_half_height;
    fill_rect(back_buffer, x1, y1, x2, y2, colour_from_code(colour_white));
    outline_rect(back_buffer, x1, y1, x2, y2, colour_from_code(colour_black));
}

bool open_panel_after(Uint32 pause_ms) {
    present_frame();
    wait_polling(pause_ms);
    if (stop_requested != 0) {
        return false;
    }
    draw_panel();
    return true;
}

// A button still held from before must be let go first, so it cannot dismiss the panel.
void wait_for_fresh_press() {
    poll_until(no_action);
    poll_until(some_action);
    poll_until(no_action);
}

int panel_line_y(double fraction) {
    return static_cast<int>(back_buffer->h * fraction);
}

int panel_centre_x() {
    return back_buffer->w / 2;
}
