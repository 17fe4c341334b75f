// The GoogleTest harness: the headless core (headless/), which starts the game under SDL's dummy
// drivers with virtual time, a fixed seed and scripted input, with its failures reported as test
// failures, and what the tests' assertions compare with.
#pragma once

#include <string>
#include <vector>

#include "headless/clock.h"
#include "headless/draws.h"
#include "headless/run.h"
#include "headless/script.h"

// Makes a fresh temporary directory, links Data/ from the source tree into it (unless
// with_data is false) and changes into it. Returns its path.
std::string enter_fresh_directory(bool with_data = true);

// The six lines every log begins with.
extern const std::vector<std::string> expected_log_header;

// Every file of the game's catalogue (resources/catalogue.h) in the order start-up loads them,
// the font first, as the game names them ("Data/..."); and such a path's name inside Data/.
std::vector<std::string> catalogue_paths();
std::string data_name(const std::string& path);

// Reads a whole file; lines without their line ends.
std::vector<std::string> read_lines(const std::string& path);
// A whole file's bytes as they are (empty when it cannot be read), and a file made of text.
std::string file_text(const std::string& path);
void put_file(const std::string& path, const std::string& text);
