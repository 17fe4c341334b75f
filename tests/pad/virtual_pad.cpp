// A pad with no device behind it, for the end-to-end tests: loaded into the real program with
// LD_PRELOAD where the program runs on sdl12-compat, it attaches one of SDL 2's virtual joysticks
// before the program starts SDL, and then presses its buttons, moves its stick and its hat as the
// test writes lines into the named pipe that CORVANTH_TEST_PAD names:
//   button N 1|0   (the joystick's own button numbers)
//   axis N VALUE   (the left stick is axes 0 and 1, from -32768 to 32767)
//   hat N VALUE    (SDL's hat bits: up 1, right 2, down 4, left 8, centred 0)
// The variable is taken away once read, so that no process the program starts reads the pipe.
// SDL 2 is reached through dlopen, the very library sdl12-compat loads, since its headers are not
// installed; the few declarations it needs are SDL 2.26's, written out here.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

struct virtual_joystick_desc {
    std::uint16_t version;
    std::uint16_t type;
    std::uint16_t naxes;
    std::uint16_t nbuttons;
    std::uint16_t nhats;
    std::uint16_t vendor_id;
    std::uint16_t product_id;
    std::uint16_t padding;
    std::uint32_t button_mask;
    std::uint32_t axis_mask;
    const char* name;
    void* userdata;
    void (*update)(void*);
    void (*set_player_index)(void*, int);
    int (*rumble)(void*, std::uint16_t, std::uint16_t);
    int (*rumble_triggers)(void*, std::uint16_t, std::uint16_t);
    int (*set_led)(void*, std::uint8_t, std::uint8_t, std::uint8_t);
    int (*send_effect)(void*, const void*, int);
};

constexpr std::uint16_t desc_version = 1;
constexpr std::uint16_t type_game_controller = 1;
constexpr std::uint32_t init_joystick = 0x200;
// A, B, X, Y, Back, Guide, Start, the sticks' buttons, LB, RB and the d-pad; the two sticks and
// the two triggers; one hat, as many pads report their d-pad.
constexpr std::uint16_t buttons = 15;
constexpr std::uint16_t axes = 6;
constexpr std::uint16_t hats = 1;

using init_fn = int (*)(std::uint32_t);
using attach_fn = int (*)(const virtual_joystick_desc*);
using open_fn = void* (*)(int);
using set_button_fn = int (*)(void*, int, std::uint8_t);
using set_axis_fn = int (*)(void*, int, std::int16_t);
using set_hat_fn = int (*)(void*, int, std::uint8_t);
using error_fn = const char* (*)();

set_button_fn set_button = nullptr;
set_axis_fn set_axis = nullptr;
set_hat_fn set_hat = nullptr;
void* pad = nullptr;

void fail(const char* what, error_fn error) {
    std::fprintf(stderr, "virtual pad: %s: %s\n", what, error != nullptr ? error() : dlerror());
    std::_Exit(3);
}

// Applies the pipe's lines until its writer closes it.
void drive(const char* path) {
    std::FILE* commands = std::fopen(path, "r");
    if (commands == nullptr) {
        std::perror("virtual pad: the pipe");
        return;
    }
    char line[64];
    while (std::fgets(line, sizeof line, commands) != nullptr) {
        char kind[8] = "";
        int number = 0;
        int value = 0;
        if (std::sscanf(line, "%7s %d %d", kind, &number, &value) != 3) {
            std::fprintf(stderr, "virtual pad: bad line %s", line);
        } else if (std::strcmp(kind, "button") == 0) {
            set_button(pad, number, static_cast<std::uint8_t>(value));
        } else if (std::strcmp(kind, "axis") == 0) {
            set_axis(pad, number, static_cast<std::int16_t>(value));
        } else if (std::strcmp(kind, "hat") == 0) {
            set_hat(pad, number, static_cast<std::uint8_t>(value));
        } else {
            std::fprintf(stderr, "virtual pad: bad line %s", line);
        }
    }
    std::fclose(commands);
}

__attribute__((constructor)) void attach_pad() {
    const char* path = std::getenv("CORVANTH_TEST_PAD");
    if (path == nullptr) {
        return;
    }
    static std::string pipe_path = path;
    unsetenv("CORVANTH_TEST_PAD");
    void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (sdl2 == nullptr) {
        fail("libSDL2-2.0.so.0", nullptr);
    }
    auto error = reinterpret_cast<error_fn>(dlsym(sdl2, "SDL_GetError"));
    auto init = reinterpret_cast<init_fn>(dlsym(sdl2, "SDL_InitSubSystem"));
    auto attach = reinterpret_cast<attach_fn>(dlsym(sdl2, "SDL_JoystickAttachVirtualEx"));
    auto open = reinterpret_cast<open_fn>(dlsym(sdl2, "SDL_JoystickOpen"));
    set_button = reinterpret_cast<set_button_fn>(dlsym(sdl2, "SDL_JoystickSetVirtualButton"));
    set_axis = reinterpret_cast<set_axis_fn>(dlsym(sdl2, "SDL_JoystickSetVirtualAxis"));
    set_hat = reinterpret_cast<set_hat_fn>(dlsym(sdl2, "SDL_JoystickSetVirtualHat"));
    if (!error || !init || !attach || !open || !set_button || !set_axis || !set_hat) {
        fail("SDL 2 without virtual joysticks", nullptr);
    }
    // SDL 2 counts its starts: the program's own start of SDL keeps the joystick attached. Its
    // game controllers are left for the program to start, as it must with a real pad.
    if (init(init_joystick) != 0) {
        fail("SDL_InitSubSystem", error);
    }
    virtual_joystick_desc desc{};
    desc.version = desc_version;
    // A game controller's type, so that SDL 2 makes it a mapping of its own and sdl12-compat
    // lists it in its game controller mode too.
    desc.type = type_game_controller;
    desc.naxes = axes;
    desc.nbuttons = buttons;
    desc.nhats = hats;
    desc.button_mask = (1u << buttons) - 1;
    desc.axis_mask = (1u << axes) - 1;
    desc.name = "Corvanth test pad";
    int index = attach(&desc);
    if (index < 0) {
        fail("SDL_JoystickAttachVirtualEx", error);
    }
    pad = open(index);
    if (pad == nullptr) {
        fail("SDL_JoystickOpen", error);
    }
    std::thread(drive, pipe_path.c_str()).detach();
}

} // namespace
