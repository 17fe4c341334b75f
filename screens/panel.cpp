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

bool shoulders_apart() {
    return shoulder_l_held == 0 || shoulder_r_held == 0;
}
bool action_or_leave() {
    return action_button != action_none || quit_requested != 0;
}
// The end action stays set after its release, so only (A), (B) and the shoulders are let go.
bool action_or_leave_let_go() {
    return action_button != action_confirm && action_button != action_back && shoulders_apart();
}

// The three waits of a fresh press, and whether the input is cleared after the first and the
// last.
struct press_waits {
    bool (*nothing_held)();
    bool (*pressed)();
    bool (*released)();
    bool forget;
};
constexpr press_waits press_waits_of[] = {
    {no_action, some_action, no_action, false},
    {shoulders_apart, action_or_leave, action_or_leave_let_go, true},
};

} // namespace

void draw_panel() {
    draw_panel_sized(panel_half_width, panel_half_height);
}

// Centred on back_buffer, whatever its size.
void draw_panel_sized(int half_width, int half_height) {
    int centre_x = back_buffer->w / 2;
    int centre_y = back_buffer->h / 2;
    int x1 = centre_x - half_width;
    int y1 = centre_y - half_height;
    int x2 = centre_x + half_width;
    int y2 = centre_y + half_height;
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
void wait_for_fresh_press(press_kind kind) {
    const press_waits& waits = press_waits_of[kind];
    poll_until(waits.nothing_held);
    if (waits.forget) {
        clear_input();
    }
    poll_until(waits.pressed);
    poll_until(waits.released);
    if (waits.forget) {
        clear_input();
    }
}

int panel_line_y(double fraction) {
    return static_cast<int>(back_buffer->h * fraction);
}

int panel_centre_x() {
    return back_buffer->w / 2;
}
