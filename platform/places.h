// Where the program finds Data/ and keeps the player's files (the log, the saved game, the
// recordings). Elsewhere the current directory serves both: the Linux launcher and the handheld's
// menu start the program in the right one. A Windows program is started from anywhere (a
// shortcut, a file dropped onto it), so there Data/ is found beside the program and the player's
// files go where Windows programs keep theirs, and every path goes through the wide-character
// calls, taken as UTF-8, so that any name the system allows can be opened.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The folder of the player's files; "" for the current directory.
extern std::string player_folder;
// The player's folder when it cannot be written, and so no game can be kept; "" when it can, or
// was not checked.
extern std::string unwritable_folder;

// The file beside corvanth.exe that makes a portable copy: the player's files are kept beside
// the program instead of in the user's local application data.
constexpr const char* portable_marker = "portable.txt";
constexpr const char* player_folder_name = "Corvanth";

// A relative path among the player's files as the program opens it: inside player_folder. An
// absolute path stays as it is.
std::string player_path(const std::string& path);
// fopen of player_path(path).
FILE* open_file(const std::string& path, const char* mode);

// On Windows: the program's folder becomes the current directory, the player's folder is
// chosen and made, and whether it can be written is checked. Elsewhere nothing.
void choose_places();
// A path from the command line made absolute, so that it names the same file once the current
// directory has changed; elsewhere as it is.
std::string full_path(const std::string& path);
// The command line, each argument in UTF-8: on Windows read as UTF-16, so that a file dropped
// onto the program is named whatever the code page; elsewhere argv as it is.
std::vector<std::string> command_line(int argc, char** argv);

#ifdef _WIN32
std::wstring wide_text(const std::string& text);
std::string utf8_text(const wchar_t* text);
#endif
