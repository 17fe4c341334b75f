// The controls file's reader over any text: it must never fail, never keep more rows than its
// limit, never name more bad lines than its limit, and every row it keeps must be a key or a
// button number of the game's buttons.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/controls.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    controls_reading reading = read_controls(text, device_controller);
    if (reading.rows.size() > controls_rows_limit ||
        reading.messages.size() > controls_messages_limit + 1) {
        std::abort();
    }
    for (const button_row& row : reading.rows) {
        bool known = row.button > no_game_button && row.button < game_button_count;
        bool device = row.device == device_keyboard || row.device == device_controller;
        if (!known || !device || row.code < 0 || row.code >= SDLK_LAST) {
            std::abort();
        }
    }
    return 0;
}
