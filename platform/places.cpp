/*
 * Decides where relative paths of the player's files lead and turns them into names the system
 * opens. choose_places sets player_folder, which player_path and through it open_file read on
 * every call, so it has to run before the first player file is opened. full_path must be applied
 * to command-line names earlier still, because choose_places moves the current directory. On
 * Windows, text is UTF-8 in the program and UTF-16 at the system calls, with wide_text and
 * utf8_text converting between the two.
 */
#include "platform/places.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

std::string player_folder;
std::string unwritable_folder;

namespace {

#ifdef _WIN32
constexpr char folder_separator = '\\';
// Beyond this a path is no path Windows can open.
constexpr std::size_t longest_path = 32768;

// A drive letter or a leading slash of either kind is enough, so network names that begin with two
// backslashes pass through player_path unchanged too.
bool is_absolute(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') ||
           (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

// The folder of corvanth.exe, where Data/ is; "" when Windows does not say.
std::wstring program_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD got = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (got == 0) {
            return {};
        }
        // A name that does not fit is cut and the returned length equals the buffer size, so only
        // a smaller value proves the path whole. The buffer doubles from 260 and gives up after a
        // failed try at 33280, the first size past longest_path.
        if (got < path.size()) {
            path.resize(got);
            break;
        }
        if (path.size() >= longest_path) {
            return {};
        }
        path.resize(path.size() * 2);
    }
    std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// An unset, empty or overlong variable gives "". The first call counts the terminator and the
// second does not: an 8-character value gives size 9, then got 8. If the value grew in between,
// got is not below size and the result is dropped.
std::wstring environment_value(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0 || size > longest_path) {
        return {};
    }
    std::wstring value(size, L'\0');
    DWORD got = GetEnvironmentVariableW(name, &value[0], size);
    if (got == 0 || got >= size) {
        return {};
    }
    value.resize(got);
    return value;
}

// A file made and removed at once: a folder on a read-only medium or without the user's right
// to write refuses it.
bool folder_writable(const std::wstring& folder) {
    std::wstring probe = folder + L"\\corvanth-write-check.tmp";
    // CREATE_ALWAYS takes over a probe left from before, and closing the handle is what deletes
    // the file.
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
#else
constexpr char folder_separator = '/';

bool is_absolute(const std::string& path) {
    return !path.empty() && path[0] == '/';
}
#endif

} // namespace

std::string player_path(const std::string& path) {
    if (player_folder.empty() || is_absolute(path)) {
        return path;
    }
    return player_folder + folder_separator + path;
}

FILE* open_file(const std::string& path, const char* mode) {
#ifdef _WIN32
    return _wfopen(wide_text(player_path(path)).c_str(), wide_text(mode).c_str());
#else
    return std::fopen(player_path(path).c_str(), mode);
#endif
}

#ifdef _WIN32
void choose_places() {
    std::wstring program = program_folder();
    if (program.empty() || SetCurrentDirectoryW(program.c_str()) == 0) {
        // Both failures leave the current directory as it was, so "." keeps the marker test and
        // the write check on the folder that relative paths really use.
        program = L".";
    }
    std::wstring folder = program;
    bool portable = exists(program + L"\\" + wide_text(portable_marker));
    std::wstring local = environment_value(L"LOCALAPPDATA");
    // Without a local application data folder (not on any Windows since Vista), beside the
    // program is all there is.
    if (!portable && !local.empty()) {
        folder = local + L"\\" + wide_text(player_folder_name);
        // The result is not needed: the call also fails when the folder already exists, and
        // folder_writable below finds out whether it can be used.
        CreateDirectoryW(folder.c_str(), nullptr);
        // Set only here. A portable copy leaves player_folder empty, and relative paths then fall
        // into the current directory.
        player_folder = utf8_text(folder.c_str());
    }
    if (!folder_writable(folder)) {
        unwritable_folder = utf8_text(folder.c_str());
    }
}

std::string full_path(const std::string& path) {
    std::wstring wide = wide_text(path);
    // Asked without a buffer, the call returns the size with the terminator; the second call
    // returns the length without it.
    DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0 || size > longest_path) {
        return path;
    }
    std::wstring full(size, L'\0');
    DWORD got = GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
    if (got == 0 || got >= size) {
        return path;
    }
    full.resize(got);
    return utf8_text(full.c_str());
}

std::vector<std::string> command_line(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(utf8_text(wide[i]));
    }
    // The argument array is one block from the system, freed only after every string has been
    // copied out.
    LocalFree(wide);
    return arguments;
}

// Invalid UTF-8 (a name from a file) turns into replacement characters, never into another
// valid name.
std::wstring wide_text(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    int length = static_cast<int>(text.size());
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, &wide[0], size);
    return wide;
}

std::string utf8_text(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The -1 above makes the size count the terminator, so 1 means empty text and 0 a failure.
    // Three ASCII letters give 4, cut back to 3 below.
    if (size <= 1) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], size, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(size) - 1);
    return utf8;
}
#else
void choose_places() {}

std::string full_path(const std::string& path) {
    return path;
}

std::vector<std::string> command_line(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}
#endif
