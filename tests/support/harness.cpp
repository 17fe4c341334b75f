/*
 * Ties the headless core to GoogleTest and gives the tests file and catalogue helpers. The core's
 * failure hook is set while globals are initialised, so no test has to install it, and what the
 * core reports then counts against the running test.
 */
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "headless/report.h"
#include "resources/catalogue.h"

namespace {

void fail_test(const std::string& what) {
    ADD_FAILURE() << what;
}

// Every failure the headless core finds fails the test that runs.
const bool failures_reported = (report_failure = fail_test, true);

} // namespace

std::string enter_fresh_directory(bool with_data) {
    headless_options options;
    if (!with_data) {
        // An empty data setting is what keeps Data/ from being linked into the new directory.
        options.data.clear();
    }
    std::string directory = enter_run_directory(options);
    EXPECT_FALSE(directory.empty());
    return directory;
}

const std::vector<std::string> expected_log_header = {
    "Corvanth Halvex",
    "----------------------------",
    "Version : 0.1, Started : 21.01.08",
    "Author : Tobrin. SDL GP2X adaption by Vessany",
    "----------------------------",
    "",
};

std::vector<std::string> catalogue_paths() {
    std::vector<std::string> paths = {font_path};
    for (const picture_entry& entry : catalogue_pictures) {
        paths.push_back(entry.path);
    }
    for (const sound_entry& entry : catalogue_sounds) {
        paths.push_back(entry.path);
    }
    for (const tune_entry& entry : catalogue_tunes) {
        paths.push_back(entry.path);
    }
    return paths;
}

// The search is pinned to position 0, so "Data/a/b" gives "a/b" and a folder further along does
// not count.
std::string data_name(const std::string& path) {
    const std::string folder = "Data/";
    EXPECT_EQ(0u, path.rfind(folder, 0)) << path << " is not in Data/";
    return path.substr(folder.size());
}

// A missing file gives no lines and no failure. A line end at the end of the file adds no empty
// last line.
std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces a file already there; the temporary stream closes with the statement, so the text is
// written out before the function returns.
void put_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
