// The desktop program's command line: the input's bytes, parted at NULs, are its arguments. Every
// answer is to start, or to exit 0 (help, version) or 2 (misused); a misused command line sets
// nothing; a started one holds a scale of the window's range or none, and a recording to watch
// that is one of its arguments.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/options.h"
#include "app/program.h"
#include "platform/window.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// More arguments than any shell hands over are no different from these.
constexpr std::size_t arguments_limit = 64;

std::FILE* nowhere() {
    static std::FILE* file = std::fopen("/dev/null", "w");
    FUZZ_CHECK(file != nullptr, "cannot open /dev/null");
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = input_text(data, size);
    std::vector<std::string> arguments = {"corvanth"};
    for (std::size_t start = 0; start < text.size() && arguments.size() < arguments_limit;) {
        std::size_t end = text.find('\0', start);
        end = end == std::string::npos ? text.size() : end;
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(&argument[0]);
    }
    argv.push_back(nullptr);
    requested_scale = 0;
    requested_fullscreen = false;
    watch_at_start.clear();
    double started = processor_ms();
    int status =
        read_options(static_cast<int>(arguments.size()), argv.data(), nowhere(), nowhere());
    check_reader_time(started, "command line's reader");
    FUZZ_CHECK(status == options_start || status == 0 || status == options_misused,
               "the status " + std::to_string(status));
    if (status == options_misused) {
        FUZZ_CHECK(requested_scale == 0 && !requested_fullscreen && watch_at_start.empty(),
                   "a misused command line set an option");
    }
    if (status == options_start) {
        FUZZ_CHECK(requested_scale == 0 ||
                       (requested_scale >= smallest_scale && requested_scale <= largest_scale),
                   "the scale " + std::to_string(requested_scale));
        bool named = watch_at_start.empty();
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            named = named || watch_at_start == arguments[i];
        }
        FUZZ_CHECK(named, "a recording to watch that is no argument: " + watch_at_start);
    }
    return 0;
}
