/*
 * Keeps time as a plain counter: at the starting step of 1, a read, a sleep of 20 and another read
 * return 1 and then 22.
 */
#include "headless/clock.h"

Uint32 virtual_now = 0;
Uint32 virtual_step = 1;
Uint32 virtual_slept = 0;

Uint32 virtual_ticks() {
    virtual_now += virtual_step;
    return virtual_now;
}

Uint32 peek_virtual_ticks() {
    return virtual_now;
}

void virtual_sleep(Uint32 ms) {
    virtual_now += ms;
    virtual_slept += ms;
}

void reset_virtual_clock() {
    virtual_now = 0;
    virtual_step = 1;
    virtual_slept = 0;
}
