#include "platform/input.h"
int cursor_col = 0;
int cursor_row = 0;
int action_button = 0;
int key_state[256] = {};
int shoulder_l_held = 0;
int shoulder_r_held = 0;
SDL_Joystick* joystick = nullptr;
tick_source_fn tick_source = SDL_GetTicks;
event_source_fn event_source = SDL_PollEvent;
Uint32 current_ticks() { return tick_source(); }
int poll_input() { return 0; }
void wait_polling(Uint32) {}
int clear_input() { return 0; }
