// The title page with its band of six options.
#pragma once

constexpr int menu_option_count = 6;
constexpr int menu_credits = 4;
constexpr int menu_leave = 5;

void draw_title_page(int choice);
