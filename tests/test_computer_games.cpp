// Whole games with the computer on both sides, in virtual time: each seed plays to a winner,
// ends in a legal position, and plays the same way twice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/model.h"
#include "flow/turn.h"
#include "platform/draw.h"
#include "tests/support/harness.h"

namespace {

constexpr unsigned first_seed = 1;
constexpr unsigned seed_count = 32;
// Added to polls_done when a game starts, so the limit counts from that game's own first poll.
constexpr long polls_per_game = 3000000;

// Once the game is won only the victory panel waits for input: keep tapping "z" for it.
void tap_z_after_the_win() {
    // The hook queues a tap when the script has run out, so taps follow one another instead of
    // piling up while the panel waits.
    if (winner != no_side && script_empty()) {
        script_tap_key(SDLK_z, 1, 2);
    }
}

struct game_result {
    // Stays no_side when a game ends undecided, which expect_legal_end reports with the seed and
    // the turn count.
    int winner = no_side;
    int turns = 0;
    std::vector<cell> cells;
    std::vector<int> terrain;
};

game_result play_computer_game(unsigned seed) {
    start_headless_game(seed);
    virtual_step = 7;
    // The limit is absolute, so it must be set again from the current polls_done for each game.
    poll_limit = polls_done + polls_per_game;
    poll_hook = tap_z_after_the_win;
    player_is_cpu[0] = 1;
    player_is_cpu[1] = 1;
    run_game();
    // The result is copied out of the globals before stop_headless_game, so that two games can be
    // compared after both have ended.
    game_result result;
    result.winner = winner;
    result.turns = turn_number;
    // Columns are the outer loop, so square (col, row) sits at index col * board_rows + row in
    // both vectors; the checks undo this with / and %.
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            result.cells.push_back(board[col][row]);
            result.terrain.push_back(static_cast<int>(read_pixel(terrain_map, col, row)));
        }
    }
    stop_headless_game();
    // Replaces this game's limit, which would otherwise still hold for whatever runs next in the
    // process.
    poll_limit = 200000000;
    return result;
}

bool same_cell(const cell& a, const cell& b) {
    return a.attack == b.attack && a.defence == b.defence && a.moves_left == b.moves_left &&
           a.attack_range == b.attack_range && a.unit_type == b.unit_type;
}

// Every square empty or a proper unit on Plain or Grasslands; the winner's enemy has no unit
// left and the winner has.
void expect_legal_end(const game_result& game, unsigned seed) {
    // An empty square must match in all five fields, so a unit that leaves its attack or range
    // behind on a square fails.
    const cell empty = {0, 0, moves_empty, 0, no_unit};
    int units_of[2] = {0, 0};
    for (std::size_t i = 0; i < game.cells.size(); ++i) {
        const cell& c = game.cells[i];
        std::string where = "seed " + std::to_string(seed) + " square " +
                            std::to_string(i / board_rows) + "," + std::to_string(i % board_rows);
        if (c.unit_type == no_unit) {
            EXPECT_TRUE(same_cell(empty, c)) << where;
            continue;
        }
        // The range is checked before the type is used as an index. A failure ends this function,
        // and the caller goes on to the next seed.
        ASSERT_TRUE(c.unit_type >= 0 && c.unit_type < unit_type_count) << where;
        // Types run in two groups of four: type 6 is kind 2 (6 % 4) of side 1 (6 / 4). Both sides
        // are held to the dark table.
        const unit_stats& kind = dark_unit_stats[c.unit_type % 4];
        EXPECT_EQ(kind.attack, c.attack) << where;
        EXPECT_EQ(kind.defence, c.defence) << where;
        EXPECT_EQ(kind.attack_range, c.attack_range) << where;
        EXPECT_GE(c.moves_left, move_over) << where;
        EXPECT_LE(c.moves_left, kind.movement) << where;
        EXPECT_TRUE(game.terrain[i] == terrain_plain || game.terrain[i] == terrain_grasslands)
            << where << " terrain " << game.terrain[i];
        ++units_of[c.unit_type / 4];
    }
    // This must come before units_of is indexed by the winner. 1 - winner is the other side, which
    // relies on the sides being 0 and 1.
    ASSERT_TRUE(game.winner == side_dark || game.winner == side_light)
        << "seed " << seed << " ended without a winner after " << game.turns << " turns";
    EXPECT_EQ(0, units_of[1 - game.winner]) << "seed " << seed;
    EXPECT_GT(units_of[game.winner], 0) << "seed " << seed;
}

TEST(ComputerGames, EverySeedPlaysToALegalVictory) {
    int wins[2] = {0, 0};
    int longest = 0;
    for (unsigned seed = first_seed; seed < first_seed + seed_count; ++seed) {
        game_result game = play_computer_game(seed);
        expect_legal_end(game, seed);
        // Checked again because a failed assertion in expect_legal_end returns here, and no_side
        // must not index wins.
        if (game.winner == side_dark || game.winner == side_light) {
            ++wins[game.winner];
        }
        longest = std::max(longest, game.turns);
    }
    RecordProperty("dark_wins", wins[0]);
    RecordProperty("light_wins", wins[1]);
    RecordProperty("longest_game_turns", longest);
    std::printf("Dark won %d, Light won %d, longest game %d turns\n", wins[0], wins[1], longest);
}

TEST(ComputerGames, TheSameSeedPlaysTheSameGame) {
    for (unsigned seed : {3u, 11u}) {
        game_result first = play_computer_game(seed);
        // The second game runs in the same process, so state that survives the stop and start
        // would show as a difference.
        game_result second = play_computer_game(seed);
        EXPECT_EQ(first.winner, second.winner) << "seed " << seed;
        EXPECT_EQ(first.turns, second.turns) << "seed " << seed;
        EXPECT_EQ(first.terrain, second.terrain) << "seed " << seed;
        ASSERT_EQ(first.cells.size(), second.cells.size());
        for (std::size_t i = 0; i < first.cells.size(); ++i) {
            EXPECT_TRUE(same_cell(first.cells[i], second.cells[i]))
                << "seed " << seed << " square " << i / board_rows << "," << i % board_rows;
        }
    }
}

} // namespace
