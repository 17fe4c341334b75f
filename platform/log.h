// The log file "logfile.txt" and the fatal-error path.
#pragma once

#include <cstdio>

#include "platform/build.h"

extern FILE* logfile;

int open_logfile(const char* name);
int log_header();
int log_line(const char* format, ...) CORVANTH_PRINTF(1, 2);
int log_text(const char* format, ...) CORVANTH_PRINTF(1, 2);
int close_logfile();
// Logs the message, shuts everything down and ends the process with status 1.
[[noreturn]] void exit_with_error(const char* format, ...) CORVANTH_PRINTF(1, 2);
void report_bounds_overrun(const char* array_name, int index, int line, const char* file_name);
