#include "platform/log.h"

#include <cstdarg>
#include <cstdlib>

FILE* logfile = nullptr;
fatal_notice_fn fatal_notice = nullptr;
#if defined(__EMSCRIPTEN__)
bool log_to_stdout = true;
#else
bool log_to_stdout = false;
#endif

namespace {

shutdown_fn shutdown_functions[shutdown_capacity] = {};
int shutdown_count = 0;

constexpr const char* header_rule = "----------------------------";
constexpr const char* release_date = "21.01.08";
constexpr const char* game_authors = "Tobrin. SDL GP2X adaption by Vessany";

constexpr std::size_t overrun_capacity = 120;

// The file is written directly, with no buffer of the game's own in between.
int write_formatted(const char* format, va_list arguments, bool line_end) {
    if (logfile == nullptr) {
        return -1;
    }
    int written = std::vfprintf(logfile, format, arguments);
    if (line_end) {
        std::fputc('\n', logfile);
    }
    std::fflush(logfile);
    return written;
}

void run_shutdown_functions() {
    for (int i = shutdown_count - 1; i >= 0; --i) {
        shutdown_functions[i]();
    }
}

} // namespace

int register_shutdown(shutdown_fn function) {
    for (int i = 0; i < shutdown_count; ++i) {
        if (shutdown_functions[i] == function) {
            return 0;
        }
    }
    if (shutdown_count == shutdown_capacity) {
        return -1;
    }
    shutdown_functions[shutdown_count++] = function;
    return 0;
}

// A log still open from before is closed first, so its handle is not lost.
int open_logfile(const char* name) {
    close_logfile();
    logfile = log_to_stdout ? stdout : std::fopen(name, "w");
    return logfile != nullptr ? 0 : -1;
}

int log_header() {
    log_line("Corvanth Halvex");
    log_line("%s", header_rule);
    log_line("Version : %s, Started : %s", game_version, release_date);
    log_line("Author : %s", game_authors);
    log_line("%s", header_rule);
    log_line("%s", "");
    return 1;
}

int log_line(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = write_formatted(format, arguments, true);
    va_end(arguments);
    return written;
}

int log_text(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = write_formatted(format, arguments, false);
    va_end(arguments);
    return written;
}

int close_logfile() {
    if (logfile != nullptr) {
        std::fflush(logfile);
        if (logfile != stdout) {
            std::fclose(logfile);
        }
        logfile = nullptr;
    }
    return -1;
}

void exit_with_error(const char* format, ...) {
    if (logfile != nullptr) {
        va_list arguments;
        va_start(arguments, format);
        write_formatted(format, arguments, true);
        va_end(arguments);
        log_line("--controlled exit due to error--");
        if (handheld_build && fatal_notice != nullptr) {
            fatal_notice();
        }
    }
    run_shutdown_functions();
    std::exit(1);
}

void report_bounds_overrun(const char* array_name, int index, int line, const char* file_name) {
    char text[overrun_capacity];
    std::snprintf(text, sizeof text, "Bounds Overrun: %s[%d]", array_name, index);
    log_line("%s", text);
    std::snprintf(text, sizeof text, "(line: %d of %s)", line, file_name);
    log_line("%s", text);
    run_shutdown_functions();
}
