#include "platform/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

#include "platform/places.h"

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

FILE* logfile = nullptr;
bool another_copy_running = false;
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
// Longer fatal messages are cut: they name at most a file and SDL's reason.
constexpr std::size_t fatal_capacity = 1024;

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

// The log may be out of reach (not open, or in a folder the player never looks at): the message
// also goes to standard error, and on Windows, where that is a file beside the program, into a
// message box. Tests under wine, which read the log, set CORVANTH_NO_MESSAGE_BOX so that no box
// waits for a click.
void tell_fatal(const char* message) {
    std::size_t length = std::strlen(message);
    bool has_line_end = length > 0 && message[length - 1] == '\n';
    std::fprintf(stderr, "corvanth: %s%s", message, has_line_end ? "" : "\n");
    std::fflush(stderr);
#ifdef _WIN32
    constexpr const char* fatal_title = "Corvanth cannot go on";
    if (std::getenv("CORVANTH_NO_MESSAGE_BOX") == nullptr) {
        MessageBoxW(nullptr, wide_text(message).c_str(), wide_text(fatal_title).c_str(),
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }
#endif
}

#ifdef _WIN32
// Windows' locks keep other processes from the bytes they cover: one byte far beyond any log's
// end leaves the log readable.
bool lock_log(int descriptor) {
    OVERLAPPED far_byte{};
    far_byte.OffsetHigh = 0x7fffffff;
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &far_byte) !=
        0) {
        return true;
    }
    return GetLastError() != ERROR_LOCK_VIOLATION;
}

int open_log_descriptor(const char* name) {
    return _wopen(wide_text(player_path(name)).c_str(), _O_WRONLY | _O_CREAT | _O_TEXT,
                  _S_IREAD | _S_IWRITE);
}

bool empty_log(int descriptor) {
    return _chsize(descriptor, 0) == 0;
}

void close_log_descriptor(int descriptor) {
    _close(descriptor);
}
#else
// A system that has no locks for this file (ENOLCK, EINVAL) leaves the log to this copy.
bool lock_log(int descriptor) {
    return flock(descriptor, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

int open_log_descriptor(const char* name) {
    // Not handed on to the handheld's menu program, which replaces this one.
    return open(player_path(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
}

bool empty_log(int descriptor) {
    return ftruncate(descriptor, 0) == 0;
}

void close_log_descriptor(int descriptor) {
    close(descriptor);
}
#endif

// The log opened for writing and locked, emptied only once the lock is held; nullptr when it
// cannot be opened or another process holds it.
FILE* open_locked_log(const char* name) {
    int descriptor = open_log_descriptor(name);
    if (descriptor < 0) {
        return nullptr;
    }
    if (!lock_log(descriptor)) {
        another_copy_running = true;
        close_log_descriptor(descriptor);
        return nullptr;
    }
    FILE* file = empty_log(descriptor) ? fdopen(descriptor, "w") : nullptr;
    if (file == nullptr) {
        close_log_descriptor(descriptor);
    }
    return file;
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
    another_copy_running = false;
    logfile = log_to_stdout ? stdout : open_locked_log(name);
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
    char message[fatal_capacity];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    if (logfile != nullptr) {
        log_line("%s", message);
        log_line("--controlled exit due to error--");
        if (handheld_build && fatal_notice != nullptr) {
            fatal_notice();
        }
    }
    // The window is closed first: a full-screen one would hide the message box.
    run_shutdown_functions();
    tell_fatal(message);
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
