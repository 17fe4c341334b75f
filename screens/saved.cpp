#include "screens/saved.h"

#include "battle/model.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/text.h"
#include "resources/catalogue.h"
#include "resources/sound.h"
#include "screens/panel.h"
#include "screens/title.h"

namespace {

constexpr double panel_lines[] = {0.35, 0.40, 0.45, 0.52, 0.57};

// Texts from the file never reach a format: they go in through "%s".
void draw_line(int index, const char* text) {
    draw_text_centred_formatted(back_buffer, nullptr, panel_centre_x(),
                                panel_line_y(panel_lines[index]), black_value, colour_white, "%s",
                                text);
}

const char* player_name(int cpu) {
    return cpu == 1 ? "cpu" : "human";
}

bool no_action() {
    return action_button == action_none;
}

bool choice_made() {
    return action_button == action_confirm || action_button == action_back || quit_requested != 0;
}

void open_over_title_page() {
    draw_title_page(0);
    draw_panel();
}

// Three lines of news over the title page, until a fresh press.
void show_until_pressed(const char* first, const char* second, const char* third) {
    open_over_title_page();
    draw_line(0, first);
    draw_line(1, second);
    draw_line(2, third);
    draw_line(4, "Press (A)");
    present_frame();
    play_sound(sound_gameover);
    wait_for_fresh_press();
    clear_input();
}

} // namespace

bool ask_to_continue(const game_state& state) {
    open_over_title_page();
    draw_line(0, "A game is saved.");
    char line[64];
    std::snprintf(line, sizeof line, "Turn %d, %s to move", state.turn_number,
                  side_name(state.current_player));
    draw_line(1, line);
    std::snprintf(line, sizeof line, "Dark %s, Light %s", player_name(state.player_is_cpu[0]),
                  player_name(state.player_is_cpu[1]));
    draw_line(2, line);
    draw_line(3, "(A) Continue");
    draw_line(4, "(B) New game");
    present_frame();
    poll_until(no_action);
    poll_until(choice_made);
    bool chosen = action_button == action_confirm && quit_requested == 0;
    // The choice acts on the press, as the title menu's does; neither the press nor a quit
    // request carries over into the game or the title menu.
    clear_input();
    play_sound(sound_chains);
    return chosen;
}

void show_unkept_games() {
    show_until_pressed("No game can be kept:", "their folder is read-only.",
                       "Nothing will be saved.");
}

void show_refused_save(const std::string& reason, bool put_aside) {
    show_until_pressed("The saved game was refused:", reason.c_str(),
                       put_aside ? "It was put aside." : "It cannot be put aside.");
}
