// Files the game keeps between runs: written whole or not at all, and read with a bound, since a
// file on the disk may be anything. In the browser, every change is put into the browser's
// storage before the call returns; when the browser refuses it, the page and the log say so
// once, and the game goes on without keeping its files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The steps of an atomic write, in order. The tests make one of them fail through
// failing_write_step to see that the file already there survives.
enum write_step {
    write_step_none,
    write_step_open,
    write_step_write,
    write_step_flush,
    write_step_rename,
    write_step_folder_sync,
};
extern write_step failing_write_step;

// The temporary file a write of path goes through: path with ".tmp" added.
std::string temporary_path(const std::string& path);

// Writes text to the temporary file, flushes it to the disk, puts it in place of path in one
// step (on Windows too, where rename refuses an existing target), and flushes the folder, so that
// a power cut cannot undo the rename (a FAT card keeps it in the folder's own blocks; Windows
// writes it through at once). On failure before the rename path is left as it was, the temporary
// file is removed, error says what failed, and the result is false; a folder that could not be
// flushed after it is a failure too, with the new file in place but not sure to stay.
bool write_file_atomically(const std::string& path, const std::string& text, std::string& error);

enum read_result {
    read_ok,
    read_missing,
    read_too_large,
    read_failed,
    // A folder, a fifo, a terminal or a device: not read at all.
    read_not_a_file,
};
// Reads the whole of path into text when it is a regular file of at most limit bytes; never
// reads more than limit + 1 bytes of it, and never waits: anything but a regular file (a fifo
// would wait for its writer, a terminal for a person) is refused before a byte is read, and a
// stop request ends the read.
read_result read_file_bounded(const std::string& path, std::size_t limit, std::string& text);

// Moves path to aside, replacing what was there, and flushes the folder as a write does. Returns
// whether it moved.
bool move_file(const std::string& path, const std::string& aside);
// After a file written in place has grown (a recording, flushed as its game goes): in the browser
// it is put into the browser's storage as it now stands; elsewhere the system already has it.
void keep_file(const std::string& path);
// Removes path; a missing file is no failure.
bool remove_file(const std::string& path);
bool file_exists(const std::string& path);

// Makes the folder, or finds it there already; false when neither.
bool make_folder(const std::string& folder);
// The names in the folder, "." and ".." aside, in no given order; none when it cannot be read.
std::vector<std::string> names_in_folder(const std::string& folder);
