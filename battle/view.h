// The board view: top bar, board, cursor, balance bar and status line, drawn into back_buffer.
#pragma once

#include <cstddef>

#include "platform/build.h"

constexpr int board_top = 14;
constexpr int balance_top = 206;
constexpr int status_top = 228;
constexpr std::size_t message_capacity = 64;

// The text of the top bar.
extern char message_line[message_capacity];

// Where the balance bar's background window starts, which marker frame shows, and where the
// marker is drawn, for a board of dark and light units (at least one unit in all).
struct balance_view {
    int background_x;
    int frame;
    int marker_x;
};
balance_view compute_balance(int dark, int light);

// The top-left pixel of a board square in back_buffer.
int square_x(int col);
int square_y(int row);

void draw_tile(int x, int y, int n);
void draw_cursor();
void draw_board();
void draw_status_line(int col, int row);
void show_message(const char* format, ...) CORVANTH_PRINTF(1, 2);
