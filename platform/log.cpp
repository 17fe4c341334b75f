#include "platform/log.h"
#include <cstdlib>
FILE* logfile = nullptr;
int open_logfile(const char*) { return -1; }
int log_header() { return 1; }
int log_line(const char*, ...) { return -1; }
int log_text(const char*, ...) { return -1; }
int close_logfile() { return -1; }
void exit_with_error(const char*, ...) { std::exit(1); }
void report_bounds_overrun(const char*, int, int, const char*) {}
