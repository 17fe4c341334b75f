// The computer player's decisions on small hand-made boards: where a unit heads, which enemy it
// attacks, how it side-steps, and the order and pacing of a whole turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/computer.h"
#include "battle/model.h"
#include "platform/input.h"
#include "platform/random.h"
#include "tests/support/ai_fixture.h"
#include "tests/support/harness.h"

namespace {

// Lays out units and terrain on an otherwise plain board, calls one decision function or a whole
// computer_turn(), and compares the outcome with hand-worked results. ComputerChoice covers the
// functions that read the board and set ai_target; ComputerPlay starts the whole headless game for
// steps, attacks and turns. Both work on global state: the board, selection, current_player,
// units_to_move and the draw script have to be set before the call. Functions hung on poll_hook
// watch a turn while it runs, and virtual_now supplies the times.
struct placed_unit {
    int col;
    int row;
    int type;
};

struct placed_terrain {
    int col;
    int row;
    int code;
};

// Adds to the board without clearing it, so callers lay a plain battlefield first and may call
// this again, as they do for the mover and then the other units.
void place(const std::vector<placed_unit>& units, const std::vector<placed_terrain>& terrain) {
    for (const placed_terrain& t : terrain) {
        put_terrain(t.col, t.row, t.code);
    }
    for (const placed_unit& u : units) {
        put_unit(u.col, u.row, u.type);
    }
}

// Lets a single comparison cover column and row, with both shown when it fails; "no target" reads
// (-1, -1).
std::string square_text(square s) {
    return "(" + std::to_string(s.col) + ", " + std::to_string(s.row) + ")";
}

// Boards without the rest of the game: only the model and terrain_map.
struct ComputerChoice : ::testing::Test {
    void SetUp() override {
        use_headless_sources(1);
        make_plain_battlefield();
    }
    void TearDown() override { release_plain_battlefield(); }
};

struct destination_case {
    const char* name;
    int player;
    placed_unit mover;
    std::vector<placed_unit> others;
    std::vector<placed_terrain> terrain;
    square expected;
};

// The scores in the names fit 35 less the distance for an enemy castle and 30 less the distance
// for a neutral one. An enemy unit scores a value for its kind, such as 8 for a Knight or 16 for a
// Mage, plus a share for nearness that falls from 9 at distance 1 to 0 at 19. Distance is the
// larger of the column and row differences, so (0, 0) to (19, 11) is 19.
TEST_F(ComputerChoice, DestinationFavoursCastlesThenValuableNearEnemies) {
    const std::vector<destination_case> cases = {
        {"enemy castle 5 away (30) beats a Mage next to the unit (25)",
         side_dark,
         {5, 5, dark_knight},
         {{6, 5, light_mage}},
         {{10, 5, terrain_light_castle}},
         {10, 5}},
        {"Neutral Castle 10 away (20) beats a Soldier 3 away (12)",
         side_dark,
         {2, 2, dark_soldier},
         {{5, 2, light_soldier}},
         {{12, 2, terrain_neutral_castle}},
         {12, 2}},
        {"Neutral Castle 11 away (19) beats a Knight next to the unit (8 + 9 = 17)",
         side_dark,
         {2, 2, dark_soldier},
         {{3, 3, light_knight}},
         {{13, 2, terrain_neutral_castle}},
         {13, 2}},
        {"Neutral Castle 13 away (17) loses to a Mage 9 away (16 + 5 = 21)",
         side_dark,
         {2, 2, dark_soldier},
         {{11, 2, light_mage}},
         {{15, 2, terrain_neutral_castle}},
         {11, 2}},
        {"two Soldiers at one distance: the smaller column wins over the smaller row",
         side_dark,
         {10, 6, dark_knight},
         {{13, 4, light_soldier}, {7, 8, light_soldier}},
         {},
         {7, 8}},
        {"two Soldiers at one distance in one column: the smaller row wins",
         side_dark,
         {10, 6, dark_knight},
         {{13, 8, light_soldier}, {13, 4, light_soldier}},
         {},
         {13, 4}},
        {"the own castle scores nothing, the Light's own units neither",
         side_dark,
         {10, 6, dark_knight},
         {{11, 6, dark_mage}, {0, 11, light_soldier}},
         {{9, 6, terrain_dark_castle}},
         {0, 11}},
        {"for the Light the Dark Castle is the enemy castle (25 beats a Mage at 19, 16)",
         side_light,
         {19, 11, light_knight},
         {{0, 0, dark_mage}},
         {{18, 11, terrain_light_castle}, {9, 11, terrain_dark_castle}},
         {9, 11}},
        {"an enemy 19 squares away still scores above 0",
         side_dark,
         {0, 0, dark_soldier},
         {{19, 11, light_soldier}},
         {},
         {19, 11}},
        {"with no enemy and no castle of interest there is no target",
         side_dark,
         {4, 4, dark_soldier},
         {{5, 5, dark_mage}},
         {},
         {-1, -1}},
    };
    for (const destination_case& c : cases) {
        make_plain_battlefield();
        current_player = c.player;
        place({c.mover}, c.terrain);
        place(c.others, {});
        selection = {c.mover.col, c.mover.row};
        // A leftover target on purpose: the case without any target expects (-1, -1), so
        // choose_destination() has to overwrite the old value and not merely leave it.
        ai_target = {3, 3};
        choose_destination();
        EXPECT_EQ(square_text(c.expected), square_text(ai_target)) << c.name;
    }
}

struct attack_case {
    const char* name;
    placed_unit attacker;
    std::vector<placed_unit> enemies;
    std::vector<int> draws;
    int expected_result;
    square expected;
    int expected_draws;
};

// Enemies are visited row by row. One worth at least as much as the best so far takes a draw, and
// the first one found does too; a higher value wins whatever the number, while an equal value wins
// on an even one. A cheaper enemy takes no draw, which is why the draw counts are checked as
// closely as the targets.
TEST_F(ComputerChoice, AttackTargetIsTheMostValuableEnemyInReach) {
    const std::vector<attack_case> cases = {
        {"a Mage before an Archer met earlier; each new best still draws once",
         {5, 5, dark_archer},
         {{6, 5, light_archer}, {8, 8, light_mage}},
         {1, 1},
         1,
         {8, 8},
         2},
        {"a Soldier after a Mage neither replaces it nor draws",
         {5, 5, dark_mage},
         {{5, 2, light_mage}, {7, 7, light_soldier}},
         {1},
         1,
         {5, 2},
         1},
        {"equal value, even draw: the later one replaces the earlier",
         {5, 5, dark_knight},
         {{4, 4, light_knight}, {6, 6, light_knight}},
         {7, 4},
         1,
         {6, 6},
         2},
        {"equal value, odd draw: the earlier one stays",
         {5, 5, dark_knight},
         {{4, 4, light_knight}, {6, 6, light_knight}},
         {4, 7},
         1,
         {4, 4},
         2},
        {"an enemy one square beyond the range is neither counted nor drawn for",
         {5, 5, dark_archer},
         {{9, 5, light_mage}, {5, 1, light_mage}},
         {},
         0,
         {-1, -1},
         0},
        {"own units in the block count for nothing",
         {5, 5, dark_soldier},
         {{6, 6, dark_mage}, {4, 5, dark_soldier}},
         {},
         0,
         {-1, -1},
         0},
        {"the block is cut at the corner: (3, 3) is in reach of an Archer at (0, 0)",
         {0, 0, dark_archer},
         {{3, 3, light_soldier}, {4, 0, light_mage}},
         {1},
         1,
         {3, 3},
         1},
    };
    for (const attack_case& c : cases) {
        make_plain_battlefield();
        place({c.attacker}, {});
        place(c.enemies, {});
        selection = {c.attacker.col, c.attacker.row};
        use_scripted_draws(c.draws);
        // The result is 1 when ai_target holds an enemy in reach and 0 when there is none, in
        // which case ai_target is (-1, -1).
        EXPECT_EQ(c.expected_result, choose_attack_target()) << c.name;
        EXPECT_EQ(square_text(c.expected), square_text(ai_target)) << c.name;
        EXPECT_EQ(c.expected_draws, draws_made()) << c.name;
    }
}

// Three Archers visited rows first: A (7, 5), then B (2, 6) and C (4, 6) of the next row. Over
// the eight parities of the three draws, C is taken in four, A and B in two each.
TEST_F(ComputerChoice, ThreeEqualArchersSplitHalfQuarterQuarter) {
    // All three are within 3 squares of the Mage at (5, 7): two columns or rows away for the
    // first, three columns for the second, one for the third.
    const square first = {7, 5};
    const square second = {2, 6};
    const square third = {4, 6};
    int counts[3] = {0, 0, 0};
    // Each of the three bits is the parity of one draw. For 5, binary 101, the draws are odd,
    // even, odd: the second Archer replaces the first, the third does not replace it, and (2, 6)
    // is the target.
    for (int parities = 0; parities < 8; ++parities) {
        make_plain_battlefield();
        place({{5, 7, dark_mage},
               {first.col, first.row, light_archer},
               {second.col, second.row, light_archer},
               {third.col, third.row, light_archer}},
              {});
        selection = {5, 7};
        // Large and small numbers alike: only the parity counts.
        std::vector<int> draws = {1000 + (parities & 1), 2 * 12345 + ((parities >> 1) & 1),
                                  RAND_MAX - 1 + ((parities >> 2) & 1)};
        use_scripted_draws(draws);
        ASSERT_EQ(1, choose_attack_target());
        ASSERT_EQ(3, draws_made());
        std::string chosen = square_text(ai_target);
        if (chosen == square_text(first)) {
            ++counts[0];
        } else if (chosen == square_text(second)) {
            ++counts[1];
        } else if (chosen == square_text(third)) {
            ++counts[2];
        } else {
            ADD_FAILURE() << "target " << chosen << " is none of the three Archers";
        }
        // The first draw decides nothing: the third is taken on an even third draw.
        if (draws[2] % 2 == 0) {
            EXPECT_EQ(square_text(third), chosen) << "parities " << parities;
        }
    }
    // An even third draw settles four of the eight rounds. The other four are split by the second
    // draw, two for the second Archer and two left to the first.
    EXPECT_EQ(2, counts[0]);
    EXPECT_EQ(2, counts[1]);
    EXPECT_EQ(4, counts[2]);
}

// A unit on the square decides before the terrain does: an enemy on Water can be entered, since
// entering means attacking it, while an own unit blocks even Plain.
TEST_F(ComputerChoice, CanEnterPlainGrassForestAndEnemiesOnly) {
    struct enter_case {
        const char* name;
        int col;
        int row;
        int terrain;
        int unit;
        int expected;
    };
    const enter_case cases[] = {
        {"Plain", 3, 3, terrain_plain, no_unit, 1},
        {"Grasslands", 3, 3, terrain_grasslands, no_unit, 1},
        {"Forest, to be cleared", 3, 3, terrain_forest, no_unit, 1},
        {"Water", 3, 3, terrain_water, no_unit, 0},
        {"Rock", 3, 3, terrain_rock, no_unit, 0},
        {"Neutral Castle", 3, 3, terrain_neutral_castle, no_unit, 0},
        {"Dark Castle", 3, 3, terrain_dark_castle, no_unit, 0},
        {"Light Castle", 3, 3, terrain_light_castle, no_unit, 0},
        {"an enemy, whatever it stands on", 3, 3, terrain_water, light_soldier, 1},
        {"an own unit", 3, 3, terrain_plain, dark_soldier, 0},
        {"left of the board", -1, 3, terrain_plain, no_unit, 0},
        {"right of the board", 20, 3, terrain_plain, no_unit, 0},
        {"above the board", 3, -1, terrain_plain, no_unit, 0},
        {"below the board", 3, 12, terrain_plain, no_unit, 0},
        {"the far corner", 19, 11, terrain_plain, no_unit, 1},
    };
    for (const enter_case& c : cases) {
        make_plain_battlefield();
        // The set-up needs a real square, so a coordinate off the board becomes 3 here;
        // can_enter() below still gets the original one. For (-1, 3) the terrain goes to (3, 3)
        // and the question asked is about (-1, 3).
        int col = c.col < 0 || c.col > 19 ? 3 : c.col;
        int row = c.row < 0 || c.row > 11 ? 3 : c.row;
        put_terrain(col, row, c.terrain);
        if (c.unit != no_unit) {
            put_unit(col, row, c.unit);
        }
        EXPECT_EQ(c.expected, can_enter(c.col, c.row)) << c.name;
    }
    // The Light's view of the same squares.
    make_plain_battlefield();
    // Swapping the side to move turns the answers round: the Dark Soldier is now the enemy and the
    // Light one the obstacle.
    current_player = side_light;
    put_unit(3, 3, dark_soldier);
    put_unit(4, 4, light_soldier);
    EXPECT_EQ(1, can_enter(3, 3));
    EXPECT_EQ(0, can_enter(4, 4));
}

// The rest needs the whole game: steps, attacks and waits go through the real rules.
struct ComputerPlay : ::testing::Test {
    void SetUp() override {
        start_headless_game(7);
        clear_input();
        make_plain_battlefield();
        // Both sides are set to the computer, so a test can play a turn for either by setting
        // current_player.
        player_is_cpu[0] = 1;
        player_is_cpu[1] = 1;
    }
    void TearDown() override {
        release_plain_battlefield();
        stop_headless_game();
    }
};

struct side_step_case {
    const char* name;
    placed_unit mover;
    square target;
    std::vector<placed_unit> blockers;
    std::vector<int> draws;
    square expected; // where the unit stands afterwards; col -1: the move ended in place
};

// A side-step turns one eighth from the direct direction: anticlockwise on an even draw, clockwise
// on an odd one. Heading right from (5, 5), that is (6, 4) or (6, 6); heading down from (0, 5), it
// is (1, 6) or (-1, 6). The second try starts again from the direct direction, not from the first
// try, so two draws of the same parity test one square twice.
TEST_F(ComputerPlay, BlockedStepsSideStepTwiceFromTheDirectDirection) {
    const std::vector<side_step_case> cases = {
        {"even draw: upper right",
         {5, 5, dark_soldier},
         {9, 5},
         {{6, 5, dark_knight}},
         {4},
         {6, 4}},
        {"odd draw: lower right", {5, 5, dark_soldier}, {9, 5}, {{6, 5, dark_knight}}, {3}, {6, 6}},
        {"first try blocked, second free",
         {5, 5, dark_soldier},
         {9, 5},
         {{6, 5, dark_knight}, {6, 4, dark_knight}},
         {0, 1},
         {6, 6}},
        {"both tries counted from the direct direction test the same square",
         {5, 5, dark_soldier},
         {9, 5},
         {{6, 5, dark_knight}, {6, 4, dark_knight}},
         {0, 2},
         {-1, -1}},
        {"both neighbours blocked",
         {5, 5, dark_soldier},
         {9, 5},
         {{6, 5, dark_knight}, {6, 4, dark_knight}, {6, 6, dark_knight}},
         {1, 0},
         {-1, -1}},
        {"column 0 heading down: the lower-left try lies off the board",
         {0, 5, dark_soldier},
         {0, 9},
         {{0, 6, dark_knight}},
         {1, 1},
         {-1, -1}},
        {"column 0 heading down: the lower-right try",
         {0, 5, dark_soldier},
         {0, 9},
         {{0, 6, dark_knight}},
         {1, 0},
         {1, 6}},
        {"the direct step is free: no draw",
         {5, 5, dark_soldier},
         {9, 1},
         {{6, 5, dark_knight}},
         {},
         {6, 4}},
    };
    for (const side_step_case& c : cases) {
        make_plain_battlefield();
        place({c.mover}, {});
        // The blockers are the mover's own units, because an enemy on the direct square would be
        // attacked and not walked around.
        place(c.blockers, {});
        put_unit(19, 11, light_soldier); // the game is not won by a step
        current_player = side_dark;
        // Well above zero, so that a move ended in place shows as 4 and a plain step leaves 5.
        units_to_move = 5;
        selection = {c.mover.col, c.mover.row};
        ai_target = c.target;
        use_scripted_draws(c.draws);
        int result = step_towards_target();
        // The script holds exactly the draws expected: none for a free direct step, one for a
        // side-step that works at once, two otherwise.
        EXPECT_EQ(static_cast<int>(c.draws.size()), draws_made()) << c.name;
        if (c.expected.col == -1) {
            // 0 tells the caller the unit is finished: its moves are set to move_over, it leaves
            // the count of units to move and the selection is cleared.
            EXPECT_EQ(0, result) << c.name;
            EXPECT_EQ(dark_soldier, board[c.mover.col][c.mover.row].unit_type) << c.name;
            EXPECT_EQ(move_over, board[c.mover.col][c.mover.row].moves_left) << c.name;
            EXPECT_EQ(4, units_to_move) << c.name;
            EXPECT_EQ(-1, selection.col) << c.name;
        } else {
            EXPECT_EQ(1, result) << c.name;
            EXPECT_EQ(no_unit, board[c.mover.col][c.mover.row].unit_type) << c.name;
            EXPECT_EQ(dark_soldier, board[c.expected.col][c.expected.row].unit_type) << c.name;
            // A Soldier starts with 2 moves and the step costs one, so it still counts as a unit
            // to move.
            EXPECT_EQ(1, board[c.expected.col][c.expected.row].moves_left) << c.name;
            EXPECT_EQ(5, units_to_move) << c.name;
        }
    }
}

TEST_F(ComputerPlay, AnEnemyBesideThePathIsPassedButOneOnTheNextSquareIsAttacked) {
    put_unit(5, 5, dark_soldier);
    // Next to the Soldier on the diagonal, but not on the square (6, 5) that leads to the target.
    put_unit(6, 6, light_soldier);
    put_unit(19, 11, light_soldier);
    units_to_move = 1;
    selection = {5, 5};
    ai_target = {9, 5};
    use_scripted_draws({});
    EXPECT_EQ(1, step_towards_target());
    // Neither a side-step nor a contest took place; both would have drawn.
    EXPECT_EQ(0, draws_made());
    EXPECT_EQ(dark_soldier, board[6][5].unit_type);
    EXPECT_EQ(light_soldier, board[6][6].unit_type);

    // Now the enemy stands on the very next square: the step is an attack (a sure kill here).
    make_plain_battlefield();
    put_unit(5, 5, dark_soldier);
    put_unit(6, 5, light_soldier);
    // A second enemy keeps the Light in the game once the first is killed.
    put_unit(19, 11, light_soldier);
    units_to_move = 1;
    selection = {5, 5};
    ai_target = {9, 5};
    use_scripted_draws({9, 0});
    // An attack made in place of a step also returns 1, although the unit is finished afterwards.
    EXPECT_EQ(1, step_towards_target());
    EXPECT_EQ(2, draws_made());
    // The winner takes the square of the unit it killed, which the Archer further down, attacking
    // from a distance, does not.
    EXPECT_EQ(dark_soldier, board[6][5].unit_type);
    EXPECT_EQ(move_over, board[6][5].moves_left);
    EXPECT_EQ(no_unit, board[5][5].unit_type);
}

// What the hook saw when the Archer first stood on (6, 5). A stepped_at of 0 means not seen yet,
// and -9 stands for a count that was not recorded.
struct archer_watch {
    Uint32 stepped_at = 0;
    int moves_after_step = -9;
    bool selected_after_step = false;
};
archer_watch archer;

void watch_archer() {
    // The hook runs many times during the pauses; the test on stepped_at keeps the first sighting,
    // before the attack changes the moves and the selection.
    if (archer.stepped_at == 0 && board[6][5].unit_type == dark_archer) {
        archer.stepped_at = virtual_now;
        archer.moves_after_step = board[6][5].moves_left;
        archer.selected_after_step = selection.col == 6 && selection.row == 5;
    }
}

TEST_F(ComputerPlay, AnArcherStepsIntoRangeAndAttacksAfterTwoPauses) {
    put_unit(5, 5, dark_archer);
    // Four columns away, one beyond the Archer's range of 3, so a single step to (6, 5) brings it
    // into reach.
    put_unit(9, 5, light_soldier);
    units_to_move = 1;
    // The record is a global, so it is cleared here before the hook starts to fill it.
    archer = archer_watch{};
    poll_hook = watch_archer;
    // The choice of target draws once; the contest then draws 9 and 0: a sure kill.
    use_scripted_draws({1, 9, 0});
    record_draw_times();
    Uint32 started = virtual_now;
    computer_turn();

    ASSERT_NE(0u, archer.stepped_at);
    // The step uses up the Archer's one move, yet it stays selected and may still attack.
    EXPECT_EQ(0, archer.moves_after_step);
    EXPECT_TRUE(archer.selected_after_step);
    // The unit is shown for 300 ms before it steps. The upper bounds here and below leave 20 or 30
    // ms of slack for the steps in which the clock advances.
    EXPECT_GE(archer.stepped_at - started, 300u);
    EXPECT_LT(archer.stepped_at - started, 330u);
    ASSERT_EQ(3u, draw_times.size());
    // The step's 200 ms before the target is chosen...
    EXPECT_GE(draw_times[0] - archer.stepped_at, 200u);
    EXPECT_LT(draw_times[0] - archer.stepped_at, 220u);
    // ...then 200 ms before the attack, whose own 700 ms pause precedes the contest.
    EXPECT_GE(draw_times[1] - draw_times[0], 900u);
    EXPECT_LT(draw_times[1] - draw_times[0], 930u);

    EXPECT_EQ(dark_archer, board[6][5].unit_type);
    // The attack finishes the Archer, and since it killed the last Light unit the game has a
    // winner as well.
    EXPECT_EQ(move_over, board[6][5].moves_left);
    EXPECT_EQ(no_unit, board[9][5].unit_type);
    EXPECT_EQ(side_dark, winner);
    EXPECT_EQ(0, units_to_move);
    EXPECT_EQ(-1, selection.col);
}

square first_selected;
// Raises the request at the first sight of a selected unit and notes which one; the test on
// first_selected keeps later calls from changing the note.
void raise_quit_once_selected() {
    if (selection.col != -1 && first_selected.col == -1) {
        first_selected = selection;
        quit_requested = 1;
    }
}

TEST_F(ComputerPlay, AQuitRequestWhileAUnitIsShownEndsTheTurnBeforeItMoves) {
    put_unit(5, 5, dark_soldier);
    // A second unit that could move: its count of 2 moves at the end shows that the scan stopped
    // and did not go on to the next unit.
    put_unit(3, 3, dark_soldier);
    put_unit(9, 5, light_soldier);
    units_to_move = 2;
    // The hook acts only while this column is -1, so the value has to be set before the turn
    // starts.
    first_selected = {-1, -1};
    poll_hook = raise_quit_once_selected;
    use_scripted_draws({});
    Uint32 started = virtual_now;
    computer_turn();
    EXPECT_EQ(0, draws_made());
    EXPECT_EQ(5, first_selected.col);
    // The turn returns with the unit still selected and the count of units untouched; nothing is
    // rolled back or finished on the way out.
    EXPECT_EQ(5, selection.col);
    EXPECT_EQ(5, selection.row);
    EXPECT_EQ(dark_soldier, board[5][5].unit_type);
    EXPECT_EQ(2, board[5][5].moves_left);
    EXPECT_EQ(2, board[3][3].moves_left);
    EXPECT_EQ(2, units_to_move);
    // The request is looked at only after the whole 300 ms.
    EXPECT_GE(virtual_now - started, 300u);
    EXPECT_LT(virtual_now - started, 330u);
    // The flag is global and would otherwise stay raised after this test.
    quit_requested = 0;
}

std::vector<square> selected_order;
// Called repeatedly while one unit is shown, so a square equal to the last one noted is skipped. A
// unit selected again after another would still appear twice, and the order test would fail.
void note_selection() {
    if (selection.col == -1) {
        return;
    }
    if (selected_order.empty() || selected_order.back().col != selection.col ||
        selected_order.back().row != selection.row) {
        selected_order.push_back(selection);
    }
}

struct order_case {
    const char* name;
    int player;
    std::vector<placed_unit> units;
    std::vector<square> expected;
};

// Units walled in by Rock cannot move: each is selected, tries its step and side-steps, and ends
// its move where it stands, so the selections show the order of the scan.
TEST_F(ComputerPlay, EachSideScansFromTheEnemyEdgeAndRowsDownwards) {
    const std::vector<order_case> cases = {
        {"the Dark starts at column 19",
         side_dark,
         {{2, 8, dark_soldier}, {15, 3, dark_soldier}, {15, 9, dark_knight}, {8, 1, dark_mage}},
         {{15, 3}, {15, 9}, {8, 1}, {2, 8}}},
        {"the Light starts at column 0",
         side_light,
         {{2, 8, light_soldier}, {15, 3, light_soldier}, {15, 9, light_knight}, {8, 1, light_mage}},
         {{2, 8}, {8, 1}, {15, 3}, {15, 9}}},
    };
    for (const order_case& c : cases) {
        make_plain_battlefield();
        current_player = c.player;
        for (const placed_unit& u : c.units) {
            wall_in(u.col, u.row, terrain_rock);
        }
        place(c.units, {});
        // Something to head for, so that the units try to step.
        put_unit(c.player == side_dark ? 0 : 19, 0,
                 c.player == side_dark ? light_soldier : dark_soldier);
        units_to_move = static_cast<int>(c.units.size());
        selected_order.clear();
        poll_hook = note_selection;
        // No numbers are scripted because the values cannot matter with Rock on all sides; the
        // draws are still counted.
        use_scripted_draws({});
        computer_turn();
        poll_hook = nullptr;
        std::vector<std::string> seen;
        std::vector<std::string> wanted;
        for (square s : selected_order) {
            seen.push_back(square_text(s));
        }
        for (square s : c.expected) {
            wanted.push_back(square_text(s));
        }
        EXPECT_EQ(wanted, seen) << c.name;
        // The direct step is blocked, then each unit makes two side-step tries: 4 units give 8
        // draws.
        EXPECT_EQ(2 * static_cast<int>(c.units.size()), draws_made()) << c.name;
        EXPECT_EQ(0, units_to_move) << c.name;
        for (const placed_unit& u : c.units) {
            EXPECT_EQ(move_over, board[u.col][u.row].moves_left) << c.name;
        }
    }
}

// The count is tested only after a whole pass: a turn begun with units_to_move already 0 still
// moves every unit once, and a count that never reaches 0 does not keep the turn going.
TEST_F(ComputerPlay, PassesAreAtLeastOneAndAtMostNine) {
    put_unit(10, 5, dark_soldier);
    put_unit(10, 7, dark_soldier);
    wall_in(10, 5, terrain_rock);
    wall_in(10, 7, terrain_rock);
    put_unit(0, 0, light_soldier);
    units_to_move = 0;
    use_scripted_draws({});
    computer_turn();
    EXPECT_EQ(move_over, board[10][5].moves_left);
    EXPECT_EQ(move_over, board[10][7].moves_left);
    // Each unit that ends its move takes one off without a floor at zero: 0 becomes -2 after two
    // units.
    EXPECT_EQ(-2, units_to_move);
    EXPECT_EQ(4, draws_made());

    make_plain_battlefield();
    put_unit(10, 5, dark_soldier);
    wall_in(10, 5, terrain_rock);
    put_unit(0, 0, light_soldier);
    // Far more than the single unit on the board can use up.
    units_to_move = 100;
    use_scripted_draws({});
    Uint32 started = virtual_now;
    computer_turn();
    EXPECT_EQ(99, units_to_move);
    // Two draws for the whole turn, not two per pass: after the first pass the unit has move_over
    // and later passes leave it alone.
    EXPECT_EQ(2, draws_made());
    // Passes that find nothing to move must not each add a long wait to the turn.
    EXPECT_LT(virtual_now - started, 2000u);
}

} // namespace
