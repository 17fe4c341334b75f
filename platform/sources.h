// Where the game's time, events, sleep and random draws come from: one table of sources. The
// program reads SDL's clock and event queue, sleeps with SDL_Delay and draws from the standard
// library's rand, seeded with the time; the headless core (headless/) installs virtual time,
// scripted events and a fixed seed instead, so that waits and whole games run in milliseconds
// and the same way every time.
#pragma once

#include <SDL.h>

using event_source_fn = int (*)(SDL_Event* event);
using tick_source_fn = Uint32 (*)();
using sleep_source_fn = void (*)(Uint32 ms);
using draw_source_fn = int (*)();
using seed_source_fn = unsigned (*)();

struct source_table {
    event_source_fn events;
    tick_source_fn ticks;
    sleep_source_fn sleep;
    draw_source_fn draws;
    seed_source_fn seed;
};

// The real program's sources.
extern const source_table program_sources;

// The sources in use, program_sources until a table is installed. The game reads them through
// poll_input, current_ticks, the rests between polls, draw_random and seed_random; only
// install_sources writes them, so that a table is always put in whole (one that changes a
// single source starts from a copy of this one).
extern source_table installed_sources;
void install_sources(const source_table& table);
