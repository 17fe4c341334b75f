// Keys and buttons through SDL's own event queue, the window's close button, and the waits on
// the virtual clock.
#include <gtest/gtest.h>

#include <SDL_mixer.h>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "battle/music.h"
#include "resources/sound.h"
#include "platform/buttons.h"
#include "platform/input.h"
#include "platform/stop.h"
#include "tests/support/harness.h"

namespace {

// Key and button events come from the headless core (key_event, button_event).
SDL_Event other_event(Uint8 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// A case reads as a script of these makers: press and release are a key going down and up, push
// and let_go the same for a joystick button given by its raw number.
SDL_Event press(SDLKey key) {
    return key_event(key, true);
}
SDL_Event release(SDLKey key) {
    return key_event(key, false);
}
SDL_Event push(int button) {
    return button_event(button, true);
}
SDL_Event let_go(int button) {
    return button_event(button, false);
}

// The tests share the program's global state: cursor, action, quit and stop flags, volume and
// event source. SetUp puts it at a known start, with the cursor at (10, 6), so a test can state
// its results as plain numbers.
class Input : public ::testing::Test {
  protected:
    void SetUp() override {
        use_headless_drivers();
        // SDL 1.2 starts its event queue with the video subsystem, so this must succeed before
        // poll_with can push anything. A failed ASSERT here skips the test body, but TearDown
        // still runs.
        ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
        ASSERT_NE(nullptr, SDL_SetVideoMode(320, 240, 16, 0));
        install_sources(program_sources);
        cursor_col = 10;
        cursor_row = 6;
        clear_input();
        sound_volume = volume_start;
        // As start-up does.
        volume_handler = change_volume;
        // Cleared by hand because clear_input leaves a stop request standing; one left by an
        // earlier test would end the waits here at once.
        stop_requested = 0;
    }
    // Undoes what a test may have changed, including the timed event source that the wait tests
    // install, so the next test again starts from the program's own sources.
    void TearDown() override {
        volume_handler = nullptr;
        clear_input();
        stop_requested = 0;
        install_sources(program_sources);
        SDL_Quit();
    }

    // Puts every event into SDL's queue, then polls once.
    static void poll_with(const std::vector<SDL_Event>& events) {
        // The loop takes a copy because SDL_PushEvent wants a pointer to a non-const event. In SDL
        // 1.2 it returns 0 on success. A failed ASSERT leaves this helper only, so the calling
        // test goes on to its own checks.
        for (SDL_Event e : events) {
            ASSERT_EQ(0, SDL_PushEvent(&e));
        }
        // One poll takes in the whole list, which is what lets a case tell an effect applied per
        // event from one applied per poll.
        poll_input();
    }
};

// In the tables below, action is 0 for none, 1 after z or A, 2 after x or B, and 3 after Tab or
// Select; quit is 1 while a request to leave stands.
struct expected_state {
    int col, row, action, quit;
};

// The events of a single poll and the state expected once it returns. An empty list still polls,
// which shows that a state holds without new input.
struct input_step {
    std::vector<SDL_Event> events;
    expected_state after;
};

// The polls of a case run in order with no reset between them, so each expected state builds on
// the one before.
struct input_case {
    const char* name;
    int start_col, start_row;
    std::vector<input_step> polls;
};

// The clamp case at (19, 11) fixes the order of the arithmetic: Right and Left add up to 0, so the
// cursor stays at 19. Clamping after each press would give 19, then 18. Likewise three Rights from
// 18 add up to 21 and are cut to 19.
TEST_F(Input, KeysAndButtonsMoveTheCursorAndSetTheActionState) {
    const input_case cases[] = {
        {"three Right presses in one poll add up before the clamp",
         18,
         6,
         {{{press(SDLK_RIGHT), press(SDLK_RIGHT), press(SDLK_RIGHT)}, {19, 6, 0, 0}}}},
        {"Left and Up at the corner stay on the board",
         0,
         0,
         {{{press(SDLK_LEFT), press(SDLK_UP)}, {0, 0, 0, 0}},
          {{press(SDLK_LEFT), press(SDLK_UP)}, {0, 0, 0, 0}}}},
        {"the clamp comes once, after a press past the edge and a step back",
         19,
         11,
         {{{press(SDLK_RIGHT), press(SDLK_LEFT), press(SDLK_DOWN), press(SDLK_UP)},
           {19, 11, 0, 0}}}},
        {"arrow keys move by one square",
         5,
         5,
         {{{press(SDLK_DOWN)}, {5, 6, 0, 0}},
          {{press(SDLK_RIGHT), release(SDLK_RIGHT)}, {6, 6, 0, 0}},
          {{press(SDLK_UP), press(SDLK_UP)}, {6, 4, 0, 0}},
          {{press(SDLK_LEFT)}, {5, 4, 0, 0}}}},
        {"the stick buttons move like the arrows, diagonals do nothing",
         5,
         5,
         {{{push(0)}, {5, 4, 0, 0}},
          {{push(2)}, {4, 4, 0, 0}},
          {{push(4)}, {4, 5, 0, 0}},
          {{push(6), let_go(6)}, {5, 5, 0, 0}},
          {{push(1), push(3), push(5), push(7)}, {5, 5, 0, 0}}}},
        {"the latest press wins and a release of either action key clears",
         10,
         6,
         {{{press(SDLK_z)}, {10, 6, 1, 0}},
          {{press(SDLK_x)}, {10, 6, 2, 0}},
          {{release(SDLK_z)}, {10, 6, 0, 0}},
          {{release(SDLK_x)}, {10, 6, 0, 0}}}},
        {"A and B behave as z and x",
         10,
         6,
         {{{push(12)}, {10, 6, 1, 0}}, {{push(13)}, {10, 6, 2, 0}}, {{let_go(12)}, {10, 6, 0, 0}}}},
        {"Tab stays at the end action after its release until z or x",
         10,
         6,
         {{{press(SDLK_TAB)}, {10, 6, 3, 0}},
          {{release(SDLK_TAB)}, {10, 6, 3, 0}},
          {{press(SDLK_RIGHT)}, {11, 6, 3, 0}},
          {{release(SDLK_x)}, {11, 6, 0, 0}}}},
        {"Select stays at the end action after its release until A or B",
         10,
         6,
         {{{push(9)}, {10, 6, 3, 0}}, {{let_go(9)}, {10, 6, 3, 0}}, {{let_go(13)}, {10, 6, 0, 0}}}},
        {"Escape asks to quit while held",
         10,
         6,
         {{{press(SDLK_ESCAPE)}, {10, 6, 0, 1}}, {{release(SDLK_ESCAPE)}, {10, 6, 0, 0}}}},
        {"Escape pressed and released in one poll leaves no request",
         10,
         6,
         {{{press(SDLK_ESCAPE), release(SDLK_ESCAPE)}, {10, 6, 0, 0}}}},
        {"L and R together ask to quit; releasing one keeps the request",
         10,
         6,
         {{{push(10)}, {10, 6, 0, 0}},
          {{push(11)}, {10, 6, 0, 1}},
          {{let_go(10)}, {10, 6, 0, 1}},
          {{}, {10, 6, 0, 1}}}},
        {"other keys, buttons and events are ignored",
         10,
         6,
         {{{press(SDLK_a), press(SDLK_RETURN), release(SDLK_TAB), push(8), push(14), push(15),
            push(18), let_go(9), other_event(SDL_MOUSEBUTTONDOWN), other_event(SDL_JOYAXISMOTION)},
           {10, 6, 0, 0}}}},
    };
    for (const input_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the action, the quit request and the held shoulders of the case before. The cursor
        // survives clear_input, so it is placed separately.
        clear_input();
        cursor_col = c.start_col;
        cursor_row = c.start_row;
        int poll = 0;
        for (const input_step& step : c.polls) {
            // Numbers the polls from 0 in a failure message, under the name of the case.
            SCOPED_TRACE(poll++);
            poll_with(step.events);
            EXPECT_EQ(step.after.col, cursor_col);
            EXPECT_EQ(step.after.row, cursor_row);
            EXPECT_EQ(step.after.action, action_button);
            EXPECT_EQ(step.after.quit, quit_requested);
        }
    }
}

// What a press and then its release leave, from the cursor at (10, 6), no action, no quit
// request, the shoulders up and the volume at 64.
struct button_effect {
    int col, row, action, quit, shoulder_l, shoulder_r, volume;
};

// The key flag is part of the identity of a case, since keys and buttons share numbers: 9 is Tab
// as a key and Select as a button.
struct code_case {
    const char* name;
    bool key;
    int code;
    button_effect pressed, released;
};

// Written with SDL's key values and the handheld's numbers as they are, not through the table.
const code_case code_cases[] = {
    {"Up arrow", true, 273, {10, 5, 0, 0, 0, 0, 64}, {10, 5, 0, 0, 0, 0, 64}},
    {"Down arrow", true, 274, {10, 7, 0, 0, 0, 0, 64}, {10, 7, 0, 0, 0, 0, 64}},
    {"Right arrow", true, 275, {11, 6, 0, 0, 0, 0, 64}, {11, 6, 0, 0, 0, 0, 64}},
    {"Left arrow", true, 276, {9, 6, 0, 0, 0, 0, 64}, {9, 6, 0, 0, 0, 0, 64}},
    {"Escape", true, 27, {10, 6, 0, 1, 0, 0, 64}, {10, 6, 0, 0, 0, 0, 64}},
    {"Tab", true, 9, {10, 6, 3, 0, 0, 0, 64}, {10, 6, 3, 0, 0, 0, 64}},
    {"x", true, 120, {10, 6, 2, 0, 0, 0, 64}, {10, 6, 0, 0, 0, 0, 64}},
    {"z", true, 122, {10, 6, 1, 0, 0, 0, 64}, {10, 6, 0, 0, 0, 0, 64}},
    {"Page Up", true, 280, {10, 6, 0, 0, 0, 0, 72}, {10, 6, 0, 0, 0, 0, 72}},
    {"Page Down", true, 281, {10, 6, 0, 0, 0, 0, 56}, {10, 6, 0, 0, 0, 0, 56}},
    {"stick up", false, 0, {10, 5, 0, 0, 0, 0, 64}, {10, 5, 0, 0, 0, 0, 64}},
    {"stick left", false, 2, {9, 6, 0, 0, 0, 0, 64}, {9, 6, 0, 0, 0, 0, 64}},
    {"stick down", false, 4, {10, 7, 0, 0, 0, 0, 64}, {10, 7, 0, 0, 0, 0, 64}},
    {"stick right", false, 6, {11, 6, 0, 0, 0, 0, 64}, {11, 6, 0, 0, 0, 0, 64}},
    {"Select", false, 9, {10, 6, 3, 0, 0, 0, 64}, {10, 6, 3, 0, 0, 0, 64}},
    {"L", false, 10, {10, 6, 0, 0, 1, 0, 64}, {10, 6, 0, 0, 0, 0, 64}},
    {"R", false, 11, {10, 6, 0, 0, 0, 1, 64}, {10, 6, 0, 0, 0, 0, 64}},
    {"A", false, 12, {10, 6, 1, 0, 0, 0, 64}, {10, 6, 0, 0, 0, 0, 64}},
    {"B", false, 13, {10, 6, 2, 0, 0, 0, 64}, {10, 6, 0, 0, 0, 0, 64}},
    {"volume up", false, 16, {10, 6, 0, 0, 0, 0, 72}, {10, 6, 0, 0, 0, 0, 72}},
    {"volume down", false, 17, {10, 6, 0, 0, 0, 0, 56}, {10, 6, 0, 0, 0, 0, 56}},
};

// Compares the whole state, so that an input which has its own effect and also disturbs something
// else is caught. EXPECT rather than ASSERT reports every field that differs.
void expect_effect(const button_effect& want) {
    EXPECT_EQ(want.col, cursor_col);
    EXPECT_EQ(want.row, cursor_row);
    EXPECT_EQ(want.action, action_button);
    EXPECT_EQ(want.quit, quit_requested);
    EXPECT_EQ(want.shoulder_l, shoulder_l_held);
    EXPECT_EQ(want.shoulder_r, shoulder_r_held);
    EXPECT_EQ(want.volume, sound_volume);
}

// A null result means that the table has no row for this input, and the sweep then demands that
// nothing changes.
const code_case* case_of(bool key, int code) {
    for (const code_case& c : code_cases) {
        if (c.key == key && c.code == code) {
            return &c;
        }
    }
    return nullptr;
}

// The sweep goes through the whole range of codes, not just the table's rows, so a number that
// gains an effect without a row here fails the test.
TEST_F(Input, EachKeyAndButtonNumberHasItsOwnEffectAndNoOtherHasAny) {
    const button_effect untouched = {10, 6, 0, 0, 0, 0, 64};
    auto sweep = [&](bool key, int last) {
        for (int code = 0; code <= last; ++code) {
            // The window's own key: the full screen (test_window).
            if (key && code == SDLK_F11) {
                continue;
            }
            const code_case* c = case_of(key, code);
            // A code without a row is labelled by its kind and number, such as "key 5" or "button
            // 14".
            SCOPED_TRACE(c != nullptr ? c->name
                                      : (key ? "key " : "button ") + std::to_string(code));
            // The state is put back before each code, as the code before may have moved the cursor
            // or the volume. The music volume is set along with sound_volume so that both start at
            // 64.
            clear_input();
            cursor_col = 10;
            cursor_row = 6;
            sound_volume = 64;
            Mix_VolumeMusic(64);
            poll_with({key ? press(static_cast<SDLKey>(code)) : push(code)});
            expect_effect(c != nullptr ? c->pressed : untouched);
            // Nothing is reset between press and release, so the released column includes what the
            // press left: Page Up goes from 64 to 72 and stays there, while z sets the action to 1
            // and its release returns it to 0.
            poll_with({key ? release(static_cast<SDLKey>(code)) : let_go(code)});
            expect_effect(c != nullptr ? c->released : untouched);
        }
    };
    // SDLK_LAST is one past the last key value. SDL holds a joystick button's number in eight
    // bits, so 255 ends the second sweep.
    sweep(true, SDLK_LAST - 1);
    sweep(false, 255);
}

TEST(Buttons, EachButtonKeepsItsNameInBothDirections) {
    struct named {
        game_button button;
        const char* name;
    };
    // The names recordings are written with: changing one breaks every recording kept.
    const named names[] = {
        {game_up, "up"},
        {game_down, "down"},
        {game_left, "left"},
        {game_right, "right"},
        {game_a, "a"},
        {game_b, "b"},
        {game_select, "select"},
        {game_l, "l"},
        {game_r, "r"},
        {game_leave, "leave"},
        {game_volume_up, "volume-up"},
        {game_volume_down, "volume-down"},
    };
    // Ties this table to the enumeration: a button added there without a name here fails at once,
    // before the loop could pass over it.
    ASSERT_EQ(static_cast<std::size_t>(game_button_count), std::size(names));
    for (const named& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_STREQ(n.name, button_name(n.button));
        EXPECT_EQ(n.button, button_named(n.name));
    }
    // Near misses of real names: a capital, an underscore for the hyphen, a trailing space, and
    // names of keys instead of the game's buttons. The lookup has to match the whole name exactly.
    for (const char* unknown : {"", "Up", "volume_up", "a ", "escape", "f11"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(no_game_button, button_named(unknown));
    }
}

// Checks the translation alone, without the queue or the cursor: press_of turns an event into a
// button and a direction, and answers no_game_button for events that are not the game's.
TEST(Buttons, OnlyTheTablesKeysAndButtonsArePresses) {
    struct event_case {
        const char* name;
        SDL_Event event;
        button_press expected;
    };
    const event_case cases[] = {
        {"z down", press(SDLK_z), {game_a, true}},
        {"A up", let_go(12), {game_a, false}},
        {"Escape up", release(SDLK_ESCAPE), {game_leave, false}},
        {"L down", push(10), {game_l, true}},
        {"F11, the window's", press(SDLK_F11), {no_game_button, false}},
        {"Start", push(8), {no_game_button, false}},
        {"the close button", other_event(SDL_QUIT), {no_game_button, false}},
        {"a mouse button", other_event(SDL_MOUSEBUTTONDOWN), {no_game_button, false}},
    };
    for (const event_case& c : cases) {
        SCOPED_TRACE(c.name);
        button_press got = press_of(c.event);
        EXPECT_EQ(c.expected.button, got.button);
        // The direction has no meaning without a button, so it is compared only when one is
        // expected.
        if (c.expected.button != no_game_button) {
            EXPECT_EQ(c.expected.down, got.down);
        }
    }
}

// A joystick axis motion. In the cases below axis 0 runs left to right and axis 1 up to down, with
// negative values for left and up.
SDL_Event axis(Uint8 number, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.axis = number;
    e.jaxis.value = value;
    return e;
}
// A hat position. SDL's values are bits, one for each way, so a diagonal such as SDL_HAT_RIGHTUP
// holds two ways at once.
SDL_Event hat(Uint8 number, Uint8 value) {
    SDL_Event e{};
    e.type = SDL_JOYHATMOTION;
    e.jhat.hat = number;
    e.jhat.value = value;
    return e;
}

// The presses of the game's buttons that events give, read as the program's event source reads
// them, with a joystick of the numbers given.
std::vector<game_button> presses_from(button_device pad, const std::vector<SDL_Event>& events) {
    joystick_device = pad;
    // Sticks and hats are judged against their last position, so what an earlier case left must be
    // forgotten, or a stick still counted as held would swallow the first push.
    forget_pad_motion();
    std::vector<game_button> presses;
    for (SDL_Event e : events) {
        // An event that read_pad_motion turns down is passed over before press_of sees it. Of the
        // rest only presses are collected, so releases and a stick's return to the centre add
        // nothing to the list.
        if (!read_pad_motion(e)) {
            continue;
        }
        button_press got = press_of(e);
        if (got.button != no_game_button && got.down) {
            presses.push_back(got.button);
        }
    }
    // The pad kind is a global, and the tests that send the handheld's raw button numbers count on
    // it being device_joystick, so it is put back before returning.
    joystick_device = device_joystick;
    forget_pad_motion();
    return presses;
}

// The events of one case share the pad's remembered motion, so their order matters, and so does
// the order of the presses expected.
struct pad_case {
    const char* name;
    button_device pad;
    std::vector<SDL_Event> events;
    std::vector<game_button> presses;
};

// The dead zone case shows two thresholds. From rest, 10000 and 16383 do nothing and 16384 pushes
// right. The stick then counts as held through 12000 and even 8192, so 20000 and 30000 add no
// push. At 8191 it is let go, and the next 20000 pushes again: two presses from eleven motions.
TEST(Buttons, EachPadsNumbersHatsAndAxesGiveTheGamesButtons) {
    // Written with the numbers as they are, not through the table.
    const pad_case cases[] = {
        {"keys, whatever the pad",
         device_controller,
         {press(SDLK_z), press(SDLK_x), press(SDLK_TAB), press(SDLK_ESCAPE), press(SDLK_UP)},
         {game_a, game_b, game_select, game_leave, game_up}},
        {"the handheld's numbers",
         device_joystick,
         {push(0), push(2), push(4), push(6), push(9), push(10), push(11), push(12), push(13)},
         {game_up, game_left, game_down, game_right, game_select, game_l, game_r, game_a, game_b}},
        {"the handheld has no stick nor hat",
         device_joystick,
         {axis(0, 32767), axis(1, -32768), hat(0, SDL_HAT_UP)},
         {}},
        {"the controller's A, B, Back, Start, LB and RB",
         device_controller,
         {push(0), push(1), push(4), push(6), push(9), push(10)},
         {game_a, game_b, game_select, game_select, game_l, game_r}},
        {"the controller's d-pad",
         device_controller,
         {push(11), push(12), push(13), push(14)},
         {game_up, game_down, game_left, game_right}},
        {"the controller's X, Y, Guide and sticks' buttons do nothing",
         device_controller,
         {push(2), push(3), push(5), push(7), push(8), push(15), push(16), push(17)},
         {}},
        {"the controller's left stick, each way",
         device_controller,
         {axis(1, -32768), axis(1, 0), axis(1, 32767), axis(1, 0), axis(0, -32768), axis(0, 0),
          axis(0, 32767)},
         {game_up, game_down, game_left, game_right}},
        {"the right stick, the triggers and a hat do nothing",
         device_controller,
         {axis(2, 32767), axis(3, -32768), axis(4, 32767), axis(5, 32767), hat(0, SDL_HAT_UP)},
         {}},
        {"the plain profile's three buttons",
         device_plain,
         {push(0), push(1), push(2), push(3), push(12), push(13), push(11)},
         {game_a, game_b, game_select}},
        {"the plain profile's hat",
         device_plain,
         {hat(0, SDL_HAT_UP), hat(0, SDL_HAT_CENTERED), hat(0, SDL_HAT_DOWN), hat(0, SDL_HAT_LEFT),
          hat(0, SDL_HAT_CENTERED), hat(0, SDL_HAT_RIGHT)},
         {game_up, game_down, game_left, game_right}},
        {"a hat rolled through the diagonal pushes each way once",
         device_plain,
         {hat(0, SDL_HAT_UP), hat(0, SDL_HAT_RIGHTUP), hat(0, SDL_HAT_RIGHT),
          hat(0, SDL_HAT_RIGHT)},
         {game_up, game_right}},
        {"another hat does nothing", device_plain, {hat(1, SDL_HAT_UP)}, {}},
        {"the plain profile's axes",
         device_plain,
         {axis(0, 32767), axis(0, 0), axis(1, 32767)},
         {game_right, game_down}},
        {"the stick's dead zone: one square a push, a stick held near its edge pushes once",
         device_controller,
         {axis(0, 10000), axis(0, 16383), axis(0, 16384), axis(0, 32767), axis(0, 20000),
          axis(0, 12000), axis(0, 20000), axis(0, 8192), axis(0, 30000), axis(0, 8191),
          axis(0, 20000)},
         {game_right, game_right}},
        {"a stick swung across in one motion pushes the other way",
         device_controller,
         {axis(1, 32767), axis(1, -32768)},
         {game_down, game_up}},
    };
    for (const pad_case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the rolled hat, up gives one press, right-up adds right, and right alone releases up
        // while right is still held, so the list is up, right. A stick that jumps from one end of
        // an axis to the other gives the second press without passing the centre.
        EXPECT_EQ(c.presses, presses_from(c.pad, c.events));
    }
}

// The counterpart of the table above: it sweeps all the button numbers and expects a press from
// exactly those in the profile's list. The handheld's own numbers get the same sweep in the Input
// test of keys and buttons.
TEST(Buttons, EachPadHasNoOtherButtonThanItsOwn) {
    struct profile {
        button_device pad;
        std::vector<int> numbers;
    };
    const profile profiles[] = {
        {device_controller, {0, 1, 4, 6, 9, 10, 11, 12, 13, 14}},
        {device_plain, {0, 1, 2}},
    };
    for (const profile& p : profiles) {
        for (int number = 0; number <= 255; ++number) {
            SCOPED_TRACE(number);
            bool own = std::find(p.numbers.begin(), p.numbers.end(), number) != p.numbers.end();
            // A push that gives a press where the list has no number fails, and so does a listed
            // number that gives none.
            EXPECT_EQ(own, !presses_from(p.pad, {push(number)}).empty());
        }
    }
}

TEST(Buttons, TheNumbersComeFromTheJoysticksNameSdl12CompatsModeAndTheFlavour) {
    // What the choice depends on: the joystick's name, the SDL version linked, the value of the
    // mode variable, with null for unset, and whether this is the handheld build.
    struct device_case {
        const char* name;
        SDL_version linked;
        const char* variable;
        bool handheld;
        button_device expected;
    };
    const device_case cases[] = {
        {"GP2X Joystick", {1, 2, 9}, nullptr, false, device_joystick},
        {"the gp2x's own", {1, 2, 60}, "1", false, device_joystick},
        {"Xbox 360 Controller", {1, 2, 60}, "1", false, device_controller},
        {"Xbox 360 Controller", {1, 2, 50}, "2", false, device_controller},
        {"Xbox 360 Controller", {1, 2, 60}, "0", false, device_plain},
        {"Xbox 360 Controller", {1, 2, 60}, nullptr, false, device_plain},
        {"Xbox 360 Controller", {1, 2, 60}, "yes", false, device_plain},
        {"Xbox 360 Controller", {1, 2, 15}, "1", false, device_plain},
        {"Logitech Dual Action", {1, 2, 12}, "1", false, device_plain},
        {"GP2", {1, 2, 60}, "1", false, device_controller},
        // The 2005 device's port may name its joystick anything: on classic SDL 1.2 the handheld
        // program keeps the device's numbers; on sdl12-compat a handheld of today gets a pad's.
        {"", {1, 2, 15}, nullptr, true, device_joystick},
        {"Xbox 360 Controller", {1, 2, 15}, "1", true, device_joystick},
        {"Xbox 360 Controller", {1, 2, 60}, "1", true, device_controller},
        {"Xbox 360 Controller", {1, 2, 60}, "0", true, device_joystick},
        {"GP2X Joystick", {1, 2, 60}, "1", true, device_joystick},
    };
    for (const device_case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.linked.patch));
        // Two steps: the version and the variable settle whether controller mode is on, then the
        // name, that mode and the build settle the pad. With 1.2.60 and "0" the mode is off, so an
        // unknown pad is device_plain on the desktop and device_joystick on the handheld. A name
        // containing "gp2x", in either case of letters, gives device_joystick even with the mode
        // on.
        EXPECT_EQ(c.expected,
                  pad_device_of(c.name, controller_mode_on(c.linked, c.variable), c.handheld));
    }
}

TEST_F(Input, APadsStickMovesTheCursorAndItsShouldersLeaveThroughTheProgramsEvents) {
    joystick_device = device_controller;
    forget_pad_motion();
    // The first motion pushes right and takes the cursor from 10 to 11. The other two find the
    // stick still held and add nothing.
    poll_with({axis(0, 32767), axis(0, 31000), axis(0, 32767)});
    EXPECT_EQ(11, cursor_col) << "one square a push, however long held";
    // Centring axis 0 releases the first push, axis 1 at its lowest moves the row from 6 to 5, and
    // button 0 is this pad's A, which sets the confirm action.
    poll_with({axis(0, 0), axis(1, -32768), push(0)});
    EXPECT_EQ(11, cursor_col);
    EXPECT_EQ(5, cursor_row);
    EXPECT_EQ(action_confirm, action_button);
    poll_with({push(9)});
    EXPECT_EQ(0, quit_requested) << "LB alone";
    poll_with({push(10)});
    EXPECT_EQ(1, quit_requested) << "LB and RB together are Escape";
    // The fixture's TearDown does not reset the pad kind, so the test puts it back itself for
    // those that follow.
    joystick_device = device_joystick;
    forget_pad_motion();
}

TEST_F(Input, ClearInputDropsTheQuitRequestAndShouldersButNotTheCursor) {
    // One poll sets up everything that clear_input is to drop, and with the Right press also
    // something it must keep: the column goes from 10 to 11.
    poll_with({push(10), push(11), press(SDLK_z), press(SDLK_RIGHT)});
    ASSERT_EQ(1, quit_requested);
    EXPECT_EQ(0, clear_input());
    EXPECT_EQ(0, quit_requested);
    EXPECT_EQ(0, action_button);
    EXPECT_EQ(0, shoulder_l_held);
    EXPECT_EQ(0, shoulder_r_held);
    EXPECT_EQ(11, cursor_col);
    // The shoulder flags were dropped, so the pair no longer asks to quit.
    poll_with({});
    EXPECT_EQ(0, quit_requested);
}

struct volume_case {
    const char* name;
    int start;
    std::vector<SDL_Event> events;
    int expected;
};

// The step is 8 and the range 0 to 128, SDL_mixer's full volume. From 124 one step would reach 132
// and is cut to 128, where the second step leaves it; from 4 a step down would reach -4 and is cut
// to 0.
TEST_F(Input, VolumeKeysAndButtonsStepByEightWithinRange) {
    const volume_case cases[] = {
        {"Page Up", 64, {press(SDLK_PAGEUP)}, 72},
        {"Page Down", 64, {press(SDLK_PAGEDOWN)}, 56},
        {"volume up button", 64, {push(16)}, 72},
        {"volume down button", 64, {push(17)}, 56},
        {"clamped at the top", 124, {press(SDLK_PAGEUP), push(16)}, 128},
        {"clamped at the bottom", 4, {press(SDLK_PAGEDOWN), push(17)}, 0},
        {"releases do nothing", 64, {release(SDLK_PAGEUP), let_go(16)}, 64},
    };
    for (const volume_case& c : cases) {
        SCOPED_TRACE(c.name);
        sound_volume = c.start;
        Mix_VolumeMusic(c.start);
        poll_with(c.events);
        EXPECT_EQ(c.expected, sound_volume);
        // Mix_VolumeMusic with -1 reports the volume without setting it, so this checks that the
        // mixer follows sound_volume.
        EXPECT_EQ(c.expected, Mix_VolumeMusic(-1));
    }
}

// The handler is optional: with a null one polling must carry on, and the volume inputs must not
// fall through to the cursor or the action.
TEST_F(Input, WithoutAVolumeHandlerTheVolumeKeysDoNothing) {
    volume_handler = nullptr;
    poll_with({press(SDLK_PAGEUP), push(16), press(SDLK_PAGEDOWN), push(17)});
    EXPECT_EQ(volume_start, sound_volume);
    EXPECT_EQ(10, cursor_col);
    EXPECT_EQ(6, cursor_row);
    EXPECT_EQ(action_none, action_button);
}

TEST_F(Input, TheCloseButtonAsksTheProgramToStopNotThePlayers) {
    poll_with({other_event(SDL_QUIT)});
    EXPECT_EQ(1, stop_requested);
    EXPECT_EQ(0, quit_requested) << "the players' quit request only ends a game";
    // Neither clearing the input nor a further poll may drop a stop request, unlike the players'
    // quit request.
    clear_input();
    poll_with({});
    EXPECT_EQ(1, stop_requested) << "nothing takes the request back";
}

// The virtual time at the end of each poll; the first poll brings one Right press, and the
// close button at the poll given.
std::vector<Uint32> poll_times;
// Counted from 1. With 0 the close button never comes, as the poll under way is number 1 at the
// least.
std::size_t close_at_poll = 0;
bool right_given = false;
// Returning 1 hands over an event and makes the poll ask again; returning 0 ends the poll. Each
// poll's end adds one time, so the size of poll_times plus one is the number of the poll under
// way.
int timed_source(SDL_Event* event) {
    if (!right_given) {
        right_given = true;
        *event = press(SDLK_RIGHT);
        return 1;
    }
    // For close_at_poll 3 this holds once two polls have ended. The stop flag, set when the event
    // is handled, keeps the same poll from getting the close button again without end.
    if (poll_times.size() + 1 == close_at_poll && !stop_requested) {
        *event = other_event(SDL_QUIT);
        return 1;
    }
    poll_times.push_back(virtual_now);
    return 0;
}

// Takes the headless sources and replaces the events alone, so the waits still run on the virtual
// clock. The column returns to 10 so that the one Right press shows as 11.
void use_timed_source() {
    source_table timed = headless_sources;
    timed.events = timed_source;
    install_sources(timed);
    virtual_step = 1;
    poll_times.clear();
    right_given = false;
    close_at_poll = 0;
    cursor_col = 10;
}

TEST_F(Input, WaitsKeepTheirLengthPollingEvery8MsAndSleepingBetween) {
    // The lengths lie below, at and just above the 8 ms rest, where rounding would show, and go on
    // to long pauses.
    const Uint32 lengths[] = {0, 1, 2, 7, 8, 9, 10, 17, 150, 350, 700, 750, 1000};
    for (Uint32 ms : lengths) {
        SCOPED_TRACE(ms);
        use_timed_source();
        virtual_now = 5000;
        wait_polling(ms);
        Uint32 took = virtual_now - 5000;
        if (ms == 0) {
            EXPECT_TRUE(poll_times.empty()) << "a wait of 0 ms returns without polling";
            continue;
        }
        EXPECT_GE(took, ms);
        EXPECT_LE(took, ms + 2) << "a pause keeps its length within 2 ms";
        Uint32 previous = 5000;
        for (Uint32 at : poll_times) {
            EXPECT_LE(at - previous, 10u) << "the input is looked at at least every 10 ms";
            previous = at;
        }
        // The loop above checks the gaps up to the last poll; this one covers the stretch from
        // that poll to the return.
        EXPECT_LE(virtual_now - previous, 10u);
        // An upper bound on the polls, so a wait that spins fails. With a rest of 8 ms, a wait of
        // 150 may poll at most 150 / 8 + 2 = 20 times.
        EXPECT_LE(poll_times.size(), ms / poll_rest_ms + 2) << "it sleeps between polls";
        // A wait shorter than one rest is not held to polling, so the cursor is not checked for
        // it.
        if (ms >= poll_rest_ms) {
            EXPECT_EQ(11, cursor_col) << "the cursor keys work during a wait";
        }
    }
}

TEST_F(Input, AStopEndsAWaitAtItsNextPoll) {
    use_timed_source();
    close_at_poll = 3;
    virtual_now = 5000;
    wait_polling(1000);
    EXPECT_EQ(1, stop_requested);
    EXPECT_EQ(3u, poll_times.size()) << "no poll after the one that saw the close button";
    // The wait asked for 1000 ms; three polls at most 10 ms apart fit well within 40.
    EXPECT_LT(virtual_now - 5000, 40u);

    // Once asked, later waits and polling loops return at once.
    poll_times.clear();
    // The stop flag is still set from the first wait. wait_polling looks at it before polling, so
    // no time is recorded.
    wait_polling(500);
    EXPECT_TRUE(poll_times.empty());
    // The condition is never true, so the stop request alone can end this loop. Unlike
    // wait_polling, it polls once before it returns.
    poll_until([] { return false; });
    EXPECT_EQ(1u, poll_times.size()) << "one poll, then the request ends it";
}

} // namespace
