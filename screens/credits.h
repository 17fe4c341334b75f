/*
 * Draws the credits page, then polls until (A) is pressed.
 */
#pragma once

void show_credits();
