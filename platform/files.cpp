#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/stop.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/places.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include "platform/log.h"
#endif

write_step failing_write_step = write_step_none;

namespace {

#if defined(__EMSCRIPTEN__)
// In the browser the program's directory lives in the page's memory; the page (web/storage.js)
// keeps it in the browser's storage, read back before the program starts. Under node the files
// are the host's own and there is no page.
EM_JS(int, page_keeps_files, (), { return Module.corvanthStorage ? 1 : 0; });

// Why the stored files could not be read back (storage refused or missing), or "".
EM_JS(void, storage_refusal, (char* why, int size),
      { stringToUTF8(Module.corvanthStorage.refusal, why, size); });

// Waits until path, just changed, and the rest of the directory are in the browser's storage;
// "" when they are, or why not.
EM_ASYNC_JS(void, keep_in_storage, (const char* path, char* why, int size),
            { stringToUTF8(await Module.corvanthStorage.keep(UTF8ToString(path)), why, size); });

EM_JS(void, notice_on_page, (const char* text), {
    if (Module.corvanthNotice)
        Module.corvanthNotice(UTF8ToString(text));
});

constexpr int refusal_capacity = 256;
bool unkept_said = false;

// Said once a run, on the page and in the log: the game goes on, only its saves are lost with
// the page.
void say_unkept(const char* why) {
    if (unkept_said || why[0] == '\0') {
        return;
    }
    unkept_said = true;
    char text[refusal_capacity + 64];
    std::snprintf(text, sizeof text, "This browser does not keep saved games: %s", why);
    log_line("%s", text);
    notice_on_page(text);
}

void check_storage() {
    if (unkept_said || page_keeps_files() == 0) {
        return;
    }
    char why[refusal_capacity] = "";
    storage_refusal(why, refusal_capacity);
    say_unkept(why);
}

void keep_changed(const std::string& path) {
    if (page_keeps_files() == 0) {
        return;
    }
    char why[refusal_capacity] = "";
    keep_in_storage(path.c_str(), why, refusal_capacity);
    say_unkept(why);
}
#else
void check_storage() {}
void keep_changed(const std::string&) {}
#endif

constexpr std::size_t read_chunk = 4096;

// Whether the tests asked this step to fail; the error then reads as a real one would.
bool injected(write_step step) {
    if (failing_write_step != step) {
        return false;
    }
    errno = EIO;
    return true;
}

std::string failure(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

bool flush_to_disk(FILE* file) {
    if (std::fflush(file) != 0) {
        return false;
    }
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

// Replaces target in one step.
bool replace_file(const std::string& from, const std::string& target) {
#ifdef _WIN32
    if (MoveFileExW(wide_text(player_path(from)).c_str(), wide_text(player_path(target)).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        return true;
    }
    errno = EACCES;
    return false;
#else
    return std::rename(player_path(from).c_str(), player_path(target).c_str()) == 0;
#endif
}

int remove_path(const std::string& path) {
#ifdef _WIN32
    return _wremove(wide_text(player_path(path)).c_str());
#else
    return std::remove(player_path(path).c_str());
#endif
}

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
// Windows has no call to flush a folder (MoveFileEx writes through), nor the browser's memory.
bool flush_folder(const std::string&) {
    return true;
}
#else
// The folder a path is in: "." for a bare name.
std::string folder_of(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Flushes the folder that path is in to the disk, so that a rename into it stays. A system that
// cannot flush a folder (EINVAL) has nothing to flush.
bool flush_folder(const std::string& path) {
    int folder = open(folder_of(player_path(path)).c_str(), O_RDONLY);
    if (folder < 0) {
        return false;
    }
    bool flushed = fsync(folder) == 0 || errno == EINVAL;
    close(folder);
    return flushed;
}
#endif

#ifdef _WIN32
constexpr int read_flags = _O_RDONLY | _O_BINARY;
#else
// Opening a fifo waits for a writer, unless it does not wait; a regular file reads as usual.
constexpr int read_flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
#endif

// The file opened for reading when it is a regular file; nullptr with the result otherwise.
FILE* open_regular_file(const std::string& path, read_result& result) {
#ifdef _WIN32
    int descriptor = _wopen(wide_text(player_path(path)).c_str(), read_flags);
#else
    int descriptor = open(player_path(path).c_str(), read_flags);
#endif
    if (descriptor < 0) {
        result = errno == ENOENT ? read_missing : read_failed;
        return nullptr;
    }
    struct stat status {};
    FILE* file = nullptr;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        result = read_not_a_file;
    } else {
        file = fdopen(descriptor, "rb");
        result = file != nullptr ? read_ok : read_failed;
    }
    if (file == nullptr) {
        close(descriptor);
    }
    return file;
}

} // namespace

std::string temporary_path(const std::string& path) {
    return path + ".tmp";
}

bool write_file_atomically(const std::string& path, const std::string& text, std::string& error) {
    check_storage();
    std::string temporary = temporary_path(path);
    FILE* file = injected(write_step_open) ? nullptr : open_file(temporary, "wb");
    if (file == nullptr) {
        error = failure("cannot open", temporary);
        return false;
    }
    bool written = !injected(write_step_write) &&
                   std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (!written) {
        error = failure("cannot write", temporary);
    }
    bool flushed = written && !injected(write_step_flush) && flush_to_disk(file);
    if (written && !flushed) {
        error = failure("cannot flush", temporary);
    }
    bool closed = std::fclose(file) == 0;
    if (flushed && !closed) {
        error = failure("cannot close", temporary);
    }
    if (!flushed || !closed) {
        remove_path(temporary);
        return false;
    }
    if (injected(write_step_rename) || !replace_file(temporary, path)) {
        error = failure("cannot replace", path);
        remove_path(temporary);
        return false;
    }
    keep_changed(path);
    if (injected(write_step_folder_sync) || !flush_folder(path)) {
        error = failure("cannot flush the folder of", path);
        return false;
    }
    return true;
}

read_result read_file_bounded(const std::string& path, std::size_t limit, std::string& text) {
    check_storage();
    text.clear();
    read_result result = read_ok;
    FILE* file = open_regular_file(path, result);
    if (file == nullptr) {
        return result;
    }
    char chunk[read_chunk];
    for (;;) {
        if (stop_requested != 0) {
            result = read_failed;
            break;
        }
        std::size_t room = limit + 1 - text.size();
        std::size_t got = std::fread(chunk, 1, room < read_chunk ? room : read_chunk, file);
        text.append(chunk, got);
        if (text.size() > limit) {
            result = read_too_large;
            break;
        }
        if (got == 0) {
            result = std::ferror(file) != 0 ? read_failed : read_ok;
            break;
        }
    }
    std::fclose(file);
    if (result != read_ok) {
        text.clear();
    }
    return result;
}

bool move_file(const std::string& path, const std::string& aside) {
    check_storage();
    if (!replace_file(path, aside)) {
        return false;
    }
    keep_changed(aside);
    flush_folder(aside);
    return true;
}

void keep_file(const std::string& path) {
    check_storage();
    keep_changed(path);
}

bool remove_file(const std::string& path) {
    check_storage();
    if (remove_path(path) == 0) {
        keep_changed(path);
        return true;
    }
    return errno == ENOENT;
}

bool file_exists(const std::string& path) {
#ifdef _WIN32
    struct _stat status {};
    return _wstat(wide_text(player_path(path)).c_str(), &status) == 0;
#else
    struct stat status {};
    return stat(player_path(path).c_str(), &status) == 0;
#endif
}

namespace {

bool is_directory(const std::string& path) {
#ifdef _WIN32
    struct _stat status {};
    return _wstat(wide_text(player_path(path)).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
#else
    struct stat status {};
    return stat(player_path(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

} // namespace

bool make_folder(const std::string& folder) {
#if defined(_WIN32)
    int made = _wmkdir(wide_text(player_path(folder)).c_str());
#else
    int made = mkdir(player_path(folder).c_str(), 0777);
#endif
    return made == 0 || is_directory(folder);
}

std::vector<std::string> names_in_folder(const std::string& folder) {
    std::vector<std::string> names;
#ifdef _WIN32
    _WDIR* directory = _wopendir(wide_text(player_path(folder)).c_str());
    if (directory == nullptr) {
        return names;
    }
    while (_wdirent* entry = _wreaddir(directory)) {
        std::string name = utf8_text(entry->d_name);
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    _wclosedir(directory);
#else
    DIR* directory = opendir(player_path(folder).c_str());
    if (directory == nullptr) {
        return names;
    }
    while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(directory);
#endif
    return names;
}
