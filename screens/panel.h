// The white panel with a black border that the banner, the victory and the stats screens draw
// over the board, and the wait for a fresh press that they share.
#pragma once

void draw_panel();
// Polls until no button is held, then until one is pressed, then until it is released.
void wait_for_fresh_press();
