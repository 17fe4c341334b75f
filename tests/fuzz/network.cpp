// The network game's message reader, fed whatever bytes a peer may send: every frame it finds is
// read and checked as the game reads it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "flow/message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    std::size_t at = 0;
    while (at < size) {
        frame got{};
        std::size_t used = 0;
        std::string error;
        if (read_frame(bytes + at, size - at, got, used, error) != frame_whole) {
            break;
        }
        message read;
        read_message(got, read, error);
        at += used;
    }
    return 0;
}
