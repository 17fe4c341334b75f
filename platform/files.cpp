#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

write_step failing_write_step = write_step_none;

namespace {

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
    if (MoveFileExA(from.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        return true;
    }
    errno = EACCES;
    return false;
#else
    return std::rename(from.c_str(), target.c_str()) == 0;
#endif
}

} // namespace

std::string temporary_path(const std::string& path) {
    return path + ".tmp";
}

bool write_file_atomically(const std::string& path, const std::string& text, std::string& error) {
    std::string temporary = temporary_path(path);
    FILE* file = injected(write_step_open) ? nullptr : std::fopen(temporary.c_str(), "wb");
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
        std::remove(temporary.c_str());
        return false;
    }
    if (injected(write_step_rename) || !replace_file(temporary, path)) {
        error = failure("cannot replace", path);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

read_result read_file_bounded(const std::string& path, std::size_t limit, std::string& text) {
    text.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return errno == ENOENT ? read_missing : read_failed;
    }
    char chunk[read_chunk];
    read_result result = read_ok;
    for (;;) {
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
    return replace_file(path, aside);
}

bool remove_file(const std::string& path) {
    return std::remove(path.c_str()) == 0 || errno == ENOENT;
}

bool file_exists(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}
