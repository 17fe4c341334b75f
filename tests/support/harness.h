// Headless test harness: dummy SDL drivers, a fresh directory holding Data/, a virtual clock,
// scripted key and button presses, and a fixed random seed, so that waits, computer turns and
// whole games run in milliseconds and the same way every time.
#pragma once

#include <SDL.h>
#include <string>
#include <vector>

// --- Directory and drivers -------------------------------------------------------------------

// Sets the dummy video and audio drivers (unless the environment already names others).
void use_headless_drivers();
// Makes a fresh temporary directory, links Data/ from the source tree into it (unless
// with_data is false) and changes into it. Returns its path.
std::string enter_fresh_directory(bool with_data = true);
// The six lines every log begins with.
extern const std::vector<std::string> expected_log_header;

// Reads a whole file; lines without their line ends.
std::vector<std::string> read_lines(const std::string& path);

// --- Virtual time ----------------------------------------------------------------------------

// Every read of the clock advances it by virtual_step milliseconds; a sleep advances it by its
// length, and adds that to virtual_slept.
extern Uint32 virtual_now;
extern Uint32 virtual_step;
extern Uint32 virtual_slept;
Uint32 virtual_ticks();
void virtual_sleep(Uint32 ms);

// --- Scripted input ----------------------------------------------------------------------------

// One poll is one call of poll_input: the events due are delivered, then the source reports an
// empty queue. Events are due after a number of polls counted from the previous scripted event
// (or from now when the script is empty).
extern long polls_done;
void script_event(const SDL_Event& event, int after_polls = 0);
void script_key(SDLKey key, bool down, int after_polls = 0);
void script_button(int button, bool down, int after_polls = 0);
// A key or button pressed, then released gap polls later.
void script_tap_key(SDLKey key, int after_polls = 0, int gap = 1);
void script_tap_button(int button, int after_polls = 0, int gap = 1);
bool script_empty();
void clear_script();
int scripted_events(SDL_Event* event);

// Called at the end of every poll (after the events of that poll were handed out). A soak test
// or a state check can hook in here; nullptr for none.
using poll_hook_fn = void (*)();
extern poll_hook_fn poll_hook;

// A test that waits for input that never comes must not hang: past this many polls the source
// reports a failure once and then keeps pressing Escape and "z" so that every loop ends.
extern long poll_limit;

// Puts the virtual clock and its sleep, the scripted events and a fixed seed in place of the
// real sources, with no stop asked for.
void use_virtual_sources(unsigned seed);
// A scripted sequence of draws in place of rand; past its end, draws come from rand again.
void use_scripted_draws(const std::vector<int>& draws);
int draws_made();

// --- The whole game ----------------------------------------------------------------------------

// Headless drivers, a fresh directory with Data/, virtual sources seeded with seed, and
// startup_game. Returns the directory.
std::string start_headless_game(unsigned seed = 1);
// shutdown_game, and the real sources back.
void use_real_sources();
void stop_headless_game();
