// corvanth-replay: plays the game from a fixed seed in virtual time and prints what happened as
// text. The committed catalogue of these texts (tests/replays/) pins the order of the random
// draws, the rules and the computer player: any change to them shows up as a difference.
//
//   corvanth-replay [--data DIR] board SEED   the battlefield the first game of SEED is fought on
//   corvanth-replay [--data DIR] game SEED    a game the computer plays on both sides, to its end
//   corvanth-replay [--record] [--data DIR] ...
//                                             the same with every game recorded as the
//                                             programs record it (the text must not change)
//   corvanth-replay [--data DIR] pictures SEED DIR
//                                             the title page and a battle in progress, as the
//                                             window shows them at scale 2: DIR/title.bmp and
//                                             DIR/battle.bmp
//
// It runs from any directory: the game is started by the headless core in a fresh temporary
// directory that links Data/ (by default the source tree's), with SDL's dummy drivers, a clock
// that advances one millisecond per reading and no input but the press that the victory panel
// waits for.
#include <SDL.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/startup.h"
#include "headless/draws.h"
#include "headless/report.h"
#include "headless/run.h"
#include "headless/script.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "battle/generate.h"
#include "battle/model.h"
#include "flow/turn.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/window.h"
#include "flow/menu.h"
#include "flow/recording.h"
#include "screens/title.h"

namespace {

// A game the computer cannot finish is stopped with the quit request at this turn, so that a
// replay always ends; the text then says so.
constexpr int turn_limit = 500;

constexpr const char* usage_text =
    "usage: corvanth-replay [--record] [--data DIR] board|game SEED\n"
    "       corvanth-replay [--record] [--data DIR] pictures SEED DIR\n";

// The pictures: the window's scale, and the battle as it stands when the computer has a unit of
// its side selected in this turn.
constexpr int picture_window_scale = 2;
constexpr int picture_turn = 4;
std::string battle_picture;
bool battle_pictured = false;

std::string run_directory;
bool replay_finished = false;
bool recording = false;

// The trace of a game: the side and turn seen at the previous poll.
int traced_turn = 0;
int traced_player = -1;
bool tracing = false;

// What the input delivers: the victory panel's presses, or Escape.
bool victory_key_held = false;
bool escape_sent = false;

char terrain_letter(int code) {
    switch (code) {
    case terrain_plain:
        return 'P';
    case terrain_grasslands:
        return 'G';
    case terrain_forest:
        return 'F';
    case terrain_water:
        return 'W';
    case terrain_rock:
        return 'R';
    case terrain_neutral_castle:
        return 'N';
    case terrain_dark_castle:
        return 'D';
    case terrain_light_castle:
        return 'L';
    default:
        return '?';
    }
}

// Dark units in lower case, Light units in upper case: soldier, knight, archer, mage.
char unit_letter(int type) {
    constexpr const char* letters = "skamSKAM";
    if (type == no_unit) {
        return '.';
    }
    if (type < 0 || type >= unit_type_count) {
        return '?';
    }
    return letters[type];
}

int squares_of_terrain(int code) {
    int count = 0;
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            if (terrain_at(col, row) == code) {
                ++count;
            }
        }
    }
    return count;
}

void print_legend() {
    std::printf("terrain: P plain, G grasslands, F forest, W water, R rock, N neutral castle, "
                "D dark castle, L light castle\n");
    std::printf("units: s k a m Dark soldier, knight, archer, mage; S K A M the Light's; "
                ". none; digit: moves left\n");
}

// One line per row: every square as its terrain letter, its unit letter and the unit's moves
// left (- for an empty square, x for a unit whose move is over).
void print_board() {
    std::printf("    ");
    for (int col = 0; col < board_cols; ++col) {
        std::printf(" %-3d", col);
    }
    std::printf("\n");
    for (int row = 0; row < board_rows; ++row) {
        std::printf("%3d ", row);
        for (int col = 0; col < board_cols; ++col) {
            const cell& square = board[col][row];
            char moves = '-';
            if (square.unit_type != no_unit) {
                moves = square.moves_left < 0 ? 'x' : static_cast<char>('0' + square.moves_left);
            }
            std::printf(" %c%c%c", terrain_letter(terrain_at(col, row)),
                        unit_letter(square.unit_type), moves);
        }
        std::printf("\n");
    }
}

void print_counts() {
    std::printf("units: dark %d, light %d; castles: dark %d, light %d, neutral %d\n",
                count_units_of(side_dark), count_units_of(side_light),
                squares_of_terrain(terrain_dark_castle), squares_of_terrain(terrain_light_castle),
                squares_of_terrain(terrain_neutral_castle));
}

// A line whenever a side's turn begins (seen at the first poll of its banner), so that a
// difference shows the turn where two replays part.
void trace_turns() {
    if (!tracing || (turn_number == traced_turn && current_player == traced_player)) {
        return;
    }
    traced_turn = turn_number;
    traced_player = current_player;
    std::printf("turn %d %s: units to move %d; dark %d, light %d; castles: dark %d, light %d, "
                "neutral %d; draws so far %ld\n",
                turn_number, current_player == side_dark ? "Dark" : "Light", units_to_move,
                count_units_of(side_dark), count_units_of(side_light),
                squares_of_terrain(terrain_dark_castle), squares_of_terrain(terrain_light_castle),
                squares_of_terrain(terrain_neutral_castle), draws_made());
}

bool save_window(const std::string& path) {
    if (SDL_SaveBMP(screen_surface, path.c_str()) != 0) {
        std::fprintf(stderr, "corvanth-replay: cannot write %s: %s\n", path.c_str(),
                     SDL_GetError());
        return false;
    }
    return true;
}

// Polls come during the computer's pauses, each after a frame was presented.
bool battle_shown() {
    if (battle_picture.empty() || battle_pictured || turn_number < picture_turn ||
        selection.col == -1) {
        return false;
    }
    battle_pictured = save_window(battle_picture);
    return true;
}

// Asked at the start of every poll, for one event at most (the core's one_event_per_poll).
bool replay_event(SDL_Event* event) {
    trace_turns();
    if (battle_shown() || (turn_number > turn_limit && !escape_sent)) {
        escape_sent = true;
        *event = key_event(SDLK_ESCAPE, true);
    } else if (winner != -1) {
        // The victory panel waits for a fresh press: "z" goes down and up on alternate polls.
        *event = key_event(SDLK_z, !victory_key_held);
        victory_key_held = !victory_key_held;
    } else {
        return false;
    }
    return true;
}

void print_failure(const std::string& what) {
    std::fprintf(stderr, "corvanth-replay: %s\n", what.c_str());
}

void leave_run_directory() {
    if (run_directory.empty()) {
        return;
    }
    if (!replay_finished) {
        // The game ended through its fatal path: its log tells why.
        std::fflush(stdout);
        std::fprintf(stderr, "corvanth-replay: the game ended early; its log:\n");
        if (FILE* in = std::fopen((run_directory + "/logfile.txt").c_str(), "r")) {
            int c;
            while ((c = std::fgetc(in)) != EOF) {
                std::fputc(c, stderr);
            }
            std::fclose(in);
        }
    }
    if (recording) {
        std::string folder = run_directory + "/recordings";
        for (const std::string& name : recordings_in(folder)) {
            std::remove((folder + "/" + name).c_str());
        }
        rmdir(folder.c_str());
    }
    remove_run_directory(run_directory);
}

// The headless core's run, in a directory of its own that links the data, whatever the
// environment says about drivers; the input is the replay's own.
bool open_replay(const std::string& data, unsigned seed) {
    char resolved[PATH_MAX];
    if (realpath(data.c_str(), resolved) == nullptr) {
        std::fprintf(stderr, "corvanth-replay: no data directory %s\n", data.c_str());
        return false;
    }
    report_failure = print_failure;
    headless_options options;
    options.seed = seed;
    options.data = resolved;
    options.directory_prefix = "corvanth-replay";
    options.force_dummy_drivers = true;
    run_directory = open_headless_run(options);
    if (run_directory.empty()) {
        return false;
    }
    if (recording) {
        recordings_folder = run_directory + "/recordings";
    }
    std::atexit(leave_run_directory);
    source_table replay_sources = installed_sources;
    replay_sources.events = one_event_per_poll;
    install_sources(replay_sources);
    next_event = replay_event;
    return true;
}

// The game's start-up; the draws are counted from its end.
void start_replay() {
    startup_game();
    reset_draws();
}

void replay_board(unsigned seed) {
    start_replay();
    clear_board();
    generate_battlefield();
    std::printf("board of seed %u\n", seed);
    print_legend();
    print_board();
    print_counts();
    std::printf("draws: %ld\n", draws_made());
}

void replay_game(unsigned seed) {
    start_replay();
    player_is_cpu[0] = 1;
    player_is_cpu[1] = 1;
    std::printf("game of seed %u, the computer on both sides\n", seed);
    print_legend();
    tracing = true;
    run_game();
    tracing = false;
    if (winner == side_dark || winner == side_light) {
        std::printf("winner: %s\n", side_name(winner));
    } else {
        std::printf("winner: none, stopped at turn %d\n", turn_limit + 1);
    }
    std::printf("turns: %d\n", turn_number);
    std::printf("draws: %ld\n", draws_made());
    std::printf("final board, %s to move:\n", side_name(current_player));
    print_board();
    print_counts();
}

bool replay_pictures(const std::string& directory) {
    requested_scale = picture_window_scale;
    start_replay();
    draw_title_page(0);
    present_frame();
    if (!save_window(directory + "/title.bmp")) {
        return false;
    }
    player_is_cpu[0] = 1;
    player_is_cpu[1] = 1;
    battle_picture = directory + "/battle.bmp";
    run_game();
    return battle_pictured;
}

bool parse_seed(const char* text, unsigned* seed) {
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value > UINT_MAX) {
        return false;
    }
    *seed = static_cast<unsigned>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string data = std::string(CORVANTH_SOURCE_DIR) + "/Data";
    int next = 1;
    if (next < argc && std::strcmp(argv[next], "--record") == 0) {
        recording = true;
        ++next;
    }
    if (next + 1 < argc && std::strcmp(argv[next], "--data") == 0) {
        data = argv[next + 1];
        next += 2;
    }
    unsigned seed = 0;
    std::string mode = next < argc ? argv[next] : "";
    int words = mode == "pictures" ? 3 : 2;
    if (argc - next != words || !parse_seed(argv[next + 1], &seed) ||
        (mode != "board" && mode != "game" && mode != "pictures")) {
        std::fputs(usage_text, stderr);
        return 2;
    }
    // The pictures' directory as the caller named it, before the game moves to its own.
    char pictures[PATH_MAX] = "";
    if (mode == "pictures" && realpath(argv[next + 2], pictures) == nullptr) {
        std::fprintf(stderr, "corvanth-replay: no directory %s\n", argv[next + 2]);
        return 1;
    }
    if (!open_replay(data, seed)) {
        return 1;
    }
    int status = 0;
    if (mode == "board") {
        replay_board(seed);
    } else if (mode == "game") {
        replay_game(seed);
    } else if (!replay_pictures(pictures)) {
        status = 1;
    }
    shutdown_game();
    replay_finished = true;
    return status;
}
