// Virtual time: a clock that moves only when it is read or slept on, so that waits take no
// real time and a run takes the same course every time.
#pragma once

#include "platform/sources.h"

// Every read of the clock advances it by virtual_step milliseconds; a sleep advances it by its
// length, and adds that to virtual_slept.
extern Uint32 virtual_now;
extern Uint32 virtual_step;
extern Uint32 virtual_slept;
Uint32 virtual_ticks();
// The clock as it stands, without advancing it: what a recording reads the thinking time from.
Uint32 peek_virtual_ticks();
void virtual_sleep(Uint32 ms);
// The clock back at 0, one millisecond a read, nothing slept.
void reset_virtual_clock();
