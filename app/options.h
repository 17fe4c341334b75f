// The desktop program's command line: the window's scale, full screen, help and version.
#pragma once

#include <cstdio>

// What read_options returns when the program is to go on and start.
constexpr int options_start = -1;
// The exit status for a command line the program does not understand.
constexpr int options_misused = 2;

// Reads argv into the requested scale and full screen of platform/window.h. Prints the help or
// the version to out, a complaint and the usage to err; returns options_start, or the status to
// exit with.
int read_options(int argc, char** argv, std::FILE* out, std::FILE* err);
