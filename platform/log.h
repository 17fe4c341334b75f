// The log file "logfile.txt" and the fatal-error path.
#pragma once

#include <cstdio>

#include "platform/build.h"

// The game's version, as the log header and --version give it.
constexpr const char* game_version = "0.1";

extern FILE* logfile;
// Where open_logfile sends the log: standard output instead of the file it names. The browser's
// page logs there, since its files are out of the player's reach and standard output is the
// console; every other program, and every headless run (also in WebAssembly under node, whose
// files are the host's), writes the file.
extern bool log_to_stdout;

// Empties the log and opens it, and holds a lock on it for as long as it is open: the system lets
// the lock go when the process ends, however it ends. A log that another process holds (a second
// copy of the program started in the same folder) is left as it is: no log is opened, -1 is
// returned, and another_copy_running says why.
int open_logfile(const char* name);
extern bool another_copy_running;
int log_header();
int log_line(const char* format, ...) CORVANTH_PRINTF(1, 2);
int log_text(const char* format, ...) CORVANTH_PRINTF(1, 2);
int close_logfile();
// The layers above hand in their shut-down functions at start-up; the fatal path runs them, the
// latest registered first, without knowing what they are. A function already registered is
// not added again, so a second start-up in the same process changes nothing. Returns 0, or -1
// when the list is full.
using shutdown_fn = void (*)();
constexpr int shutdown_capacity = 8;
int register_shutdown(shutdown_fn function);
// What the handheld shows on its screen when the program ends on a fatal error: drawing it is the
// business of the layers above (platform/notice.h), which hand it in at start-up. nullptr for
// nothing.
using fatal_notice_fn = void (*)();
extern fatal_notice_fn fatal_notice;
// Logs the message, shows the handheld's notice (when a log is open), runs the registered
// shut-down and ends the process with status 1.
[[noreturn]] void exit_with_error(const char* format, ...) CORVANTH_PRINTF(1, 2);
// Logs where the overrun happened and runs the registered shut-down; the process goes on.
void report_bounds_overrun(const char* array_name, int index, int line, const char* file_name);
