// Move and attack: steps, blocked terrain, forest clearing, attacks near and far, the end of a
// unit's move, the contest and the victory check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "battle/model.h"
#include "battle/rules.h"
#include "battle/view.h"
#include "platform/input.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/harness.h"

namespace {

// Checks the battle rules by driving the game's own globals: a test places units and terrain,
// selects a square, calls move_or_attack and then reads the board, the selection, the counters and
// the sounds played. The fixture is opened once for the whole suite, and reset_battle runs before
// each test. A test that loops over a table calls reset_battle itself, because SetUp does not run
// between rows. Chance comes from scripted draws and time from a virtual clock, so results and
// pauses can be compared exactly.
class Rules : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { open_battle_fixture(); }
    static void TearDownTestSuite() { close_battle_fixture(); }
    void SetUp() override { reset_battle(); }
};

// Draws that make contest(a, b) succeed or fail for any a, b in play: remainders 9 and 0, or
// 0 and 9.
const std::vector<int> win = {9, 0};
// With these draws a is multiplied by 1 and b by 10, so even the 6 against 1 of the contest table
// fails: 6 is not above 10. The winning pair turns this round, 10 * a against b.
const std::vector<int> lose = {0, 9};

// The expected counts follow from a * (r1 + 1) > b * (r2 + 1) over the 100 pairs of remainders.
// For 1 against 2 the attacker's factor must exceed twice the defender's, which leaves 8 + 6 + 4 +
// 2 = 20 pairs. For even sides the 10 ties lose and the other 90 split equally, giving 45.
TEST_F(Rules, ContestCountsOverAllRemainderPairs) {
    struct row {
        int a, b, wins;
    };
    const row table[] = {
        {1, 1, 45},
        {1, 2, 20},
        {2, 1, 75},
        {2, 2, 45},
        {3, 1, 85},
        {3, 2, 67},
        // Forest clearing: twice the attack against 1.
        {2, 1, 75},
        {4, 1, 90},
        {6, 1, 95},
    };
    for (const row& r : table) {
        int wins = 0;
        for (int r1 = 0; r1 < 10; ++r1) {
            for (int r2 = 0; r2 < 10; ++r2) {
                // Large draws, so only their remainders can matter.
                use_scripted_draws({r1 + 10 * 4321, r2 + 10 * 8765});
                wins += contest(r.a, r.b);
                // Two draws are expected on every pass, so use_scripted_draws has to start the
                // count afresh as well as replace the draws.
                EXPECT_EQ(2, draws_made());
            }
        }
        EXPECT_EQ(r.wins, wins) << r.a << " against " << r.b;
    }
}

TEST_F(Rules, ContestReadsTheFirstDrawForTheAttacker) {
    use_scripted_draws({4, 1}); // 1 * 5 against 2 * 2
    EXPECT_EQ(1, contest(1, 2));
    use_scripted_draws({1, 4}); // 1 * 2 against 2 * 5
    EXPECT_EQ(0, contest(1, 2));
    use_scripted_draws({1, 0}); // equal products lose
    EXPECT_EQ(0, contest(1, 2));
}

// One attempt by a unit on (5, 5). The test starts units_to_move at 3, so an expected 2 means that
// the unit's move ended and 3 means that it did not.
struct step_case {
    const char* name;
    int unit_type;
    int target_col, target_row;
    int terrain;
    int moves_left;
    bool moved;
    // Having 0 steps left is not the same as move_over: a unit with 0 can still be waiting for its
    // move to end.
    int moves_after;     // of the unit where it stands afterwards
    bool still_selected; // selected on its (new) square
    int units_to_move_after;
};

// A finished move shows in three places that must agree: moves_left is move_over, the selection is
// cleared and units_to_move has dropped by one. A blocked square changes none of them, while a far
// empty square ends the move only if the unit has no steps left.
TEST_F(Rules, StepsAndBlockedSquares) {
    const step_case cases[] = {
        {"soldier steps right onto plain", 0, 6, 5, terrain_plain, 2, true, 1, true, 3},
        {"soldier steps diagonally onto grasslands", 0, 6, 6, terrain_grasslands, 2, true, 1, true,
         3},
        {"knight's only step ends its move", 1, 4, 4, terrain_plain, 1, true, move_over, false, 2},
        {"soldier's second step ends its move", 0, 5, 4, terrain_plain, 1, true, move_over, false,
         2},
        {"water blocks", 0, 6, 5, terrain_water, 2, false, 2, true, 3},
        {"rock blocks", 0, 6, 5, terrain_rock, 2, false, 2, true, 3},
        {"neutral castle blocks", 1, 4, 5, terrain_neutral_castle, 1, false, 1, true, 3},
        {"own castle blocks", 1, 4, 5, terrain_dark_castle, 1, false, 1, true, 3},
        {"enemy castle blocks", 1, 4, 5, terrain_light_castle, 1, false, 1, true, 3},
        {"empty square two away does nothing", 0, 7, 5, terrain_plain, 2, false, 2, true, 3},
        {"empty square two away with no steps ends the move", 0, 7, 5, terrain_plain, 0, false,
         move_over, false, 2},
        {"a unit whose move is over ends it again", 2, 6, 5, terrain_plain, move_over, false,
         move_over, false, 2},
        {"its own square does nothing", 0, 5, 5, terrain_plain, 2, false, 2, true, 3},
    };
    for (const step_case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_battle();
        set_unit_at(5, 5, c.unit_type);
        // Set after set_unit_at, so that the row's number of steps replaces whatever the new unit
        // came with.
        board[5][5].moves_left = c.moves_left;
        set_terrain_at(c.target_col, c.target_row, c.terrain);
        select_square(5, 5);
        units_to_move = 3;
        use_scripted_draws({});
        move_or_attack(c.target_col, c.target_row);
        int col = c.moved ? c.target_col : 5;
        int row = c.moved ? c.target_row : 5;
        // An ASSERT, because the checks below read this square and would mean nothing if the unit
        // stood elsewhere.
        ASSERT_EQ(c.unit_type, board[col][row].unit_type);
        if (c.moved) {
            EXPECT_EQ(no_unit, board[5][5].unit_type);
        }
        EXPECT_EQ(c.moves_after, board[col][row].moves_left);
        if (c.still_selected) {
            EXPECT_EQ(col, selection.col);
            EXPECT_EQ(row, selection.row);
        } else {
            EXPECT_EQ(-1, selection.col);
        }
        EXPECT_EQ(c.units_to_move_after, units_to_move);
        EXPECT_EQ(0, draws_made()) << "steps draw nothing";
        EXPECT_EQ(c.terrain, terrain_at(c.target_col, c.target_row));
        // The whole list is compared, so a refused step must be silent and a real one must play
        // its sound exactly once.
        std::vector<Mix_Chunk*> expected_sounds;
        if (c.moved) {
            expected_sounds.push_back(sound_step);
        }
        EXPECT_EQ(expected_sounds, sounds_played());
    }
}

// A unit of the same side blocks like rock: no swap, no step spent, no sound, and the first unit
// stays selected.
TEST_F(Rules, StepOntoOwnUnitDoesNothing) {
    set_unit_at(5, 5, 0);
    set_unit_at(6, 5, 1);
    select_square(5, 5);
    units_to_move = 2;
    move_or_attack(6, 5);
    EXPECT_EQ(0, board[5][5].unit_type);
    EXPECT_EQ(1, board[6][5].unit_type);
    EXPECT_EQ(2, board[5][5].moves_left);
    EXPECT_EQ(5, selection.col);
    EXPECT_EQ(2, units_to_move);
    EXPECT_TRUE(sounds_played().empty());
}

TEST_F(Rules, StepEmptiesTheTopBar) {
    // Some text has to be there beforehand, or the empty line at the end would prove nothing.
    std::strcpy(message_line, "That is an enemy soldier!");
    set_unit_at(5, 5, 0);
    select_square(5, 5);
    move_or_attack(5, 6);
    EXPECT_STREQ("", message_line);
}

// Clearing is a contest that costs the whole move whichever way it goes. Success turns the forest
// into plain and puts the unit on it; failure leaves both as they were. The step sound is played
// in both cases.
TEST_F(Rules, ForestClearing) {
    struct forest_case {
        const char* name;
        int unit_type;
        std::vector<int> draws;
        bool cleared;
    };
    const forest_case cases[] = {
        {"soldier clears", 0, win, true},
        {"soldier fails", 0, lose, false},
        {"mage clears", 3, win, true},
    };
    for (const forest_case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_battle();
        set_unit_at(5, 5, c.unit_type);
        set_terrain_at(6, 6, terrain_forest);
        select_square(5, 5);
        units_to_move = 2;
        use_scripted_draws(c.draws);
        Uint32 before = virtual_now;
        move_or_attack(6, 6);
        // The attempt holds the game for about 700 ticks of the virtual clock. The upper bound
        // allows a little overrun but would catch a second pause.
        EXPECT_GE(virtual_now - before, 700u);
        EXPECT_LE(virtual_now - before, 710u);
        EXPECT_EQ(2, draws_made());
        int col = c.cleared ? 6 : 5;
        int row = c.cleared ? 6 : 5;
        EXPECT_EQ(c.unit_type, board[col][row].unit_type);
        EXPECT_EQ(move_over, board[col][row].moves_left)
            << "a clearing ends the move, also a soldier's with a step left";
        EXPECT_EQ(c.cleared ? terrain_plain : terrain_forest, terrain_at(6, 6));
        EXPECT_EQ(-1, selection.col);
        EXPECT_EQ(1, units_to_move);
        EXPECT_EQ(std::vector<Mix_Chunk*>{sound_step}, sounds_played());
        EXPECT_STREQ("", message_line);
    }
}

// Trying to clear a forest needs a step in hand. With 0 left the forest counts as any other target
// out of reach, so the move ends without a draw.
TEST_F(Rules, ForestWithNoStepsLeftEndsTheMoveWithoutATry) {
    set_unit_at(5, 5, 1);
    board[5][5].moves_left = 0;
    set_terrain_at(5, 6, terrain_forest);
    select_square(5, 5);
    units_to_move = 1;
    use_scripted_draws({});
    move_or_attack(5, 6);
    EXPECT_EQ(0, draws_made());
    EXPECT_EQ(terrain_forest, terrain_at(5, 6));
    EXPECT_EQ(move_over, board[5][5].moves_left);
    EXPECT_EQ(0, units_to_move);
}

// The defender's square decides more than reach: a kill at distance 1 moves the attacker in, and a
// kill from further off leaves it where it stood.
struct attack_case {
    const char* name;
    int attacker, ac, ar;
    int defender, dc, dr;
    int moves_left;
    bool killed;
    // Points to the sound variable, not to the sound, so its value is read only when the lists are
    // compared.
    Mix_Chunk** sound;
};

TEST_F(Rules, Attacks) {
    const attack_case cases[] = {
        {"knight kills next door and moves in", 1, 5, 5, 4, 6, 5, 1, true, &sound_hit},
        {"knight fails next door", 1, 5, 5, 4, 6, 6, 1, false, &sound_hit},
        {"archer kills next door and moves in", 2, 5, 5, 5, 4, 4, 1, true, &sound_hit},
        {"archer kills at range and stays", 2, 5, 5, 6, 8, 8, 1, true, &sound_arrow},
        {"mage kills at range 2 and stays", 3, 5, 5, 7, 5, 3, 1, true, &sound_fireball},
        {"mage fails at range", 3, 5, 5, 7, 2, 5, 1, false, &sound_fireball},
        {"a unit whose move is over still attacks", 1, 5, 5, 4, 4, 5, move_over, true, &sound_hit},
        {"light soldier kills a dark mage", 4, 5, 5, 3, 5, 6, 0, true, &sound_hit},
    };
    for (const attack_case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_battle();
        // Unit types 0 to 3 are dark and 4 to 7 light, so dividing by 4 gives the side: 3 / 4 is 0
        // and 4 / 4 is 1.
        current_player = c.attacker / 4;
        set_unit_at(c.ac, c.ar, c.attacker);
        board[c.ac][c.ar].moves_left = c.moves_left;
        set_unit_at(c.dc, c.dr, c.defender);
        set_unit_at(19, 11, c.defender); // a second enemy, so the game goes on
        select_square(c.ac, c.ar);
        units_to_move = 4;
        std::strcpy(message_line, "before");
        use_scripted_draws(c.killed ? win : lose);
        Uint32 before = virtual_now;
        move_or_attack(c.dc, c.dr);
        EXPECT_GE(virtual_now - before, 700u);
        EXPECT_LE(virtual_now - before, 710u);
        EXPECT_EQ(2, draws_made());
        // Diagonals count as one square: (5, 5) to (4, 4) has to measure 1 for the archer to move
        // in, and (5, 5) to (8, 8) is 3.
        int distance = board_distance(c.ac, c.ar, c.dc, c.dr);
        bool moved_in = c.killed && distance == 1;
        int col = moved_in ? c.dc : c.ac;
        int row = moved_in ? c.dr : c.ar;
        EXPECT_EQ(c.attacker, board[col][row].unit_type);
        EXPECT_EQ(move_over, board[col][row].moves_left);
        if (moved_in) {
            EXPECT_EQ(no_unit, board[c.ac][c.ar].unit_type);
        } else {
            EXPECT_EQ(c.killed ? no_unit : c.defender, board[c.dc][c.dr].unit_type);
        }
        EXPECT_EQ(-1, selection.col);
        EXPECT_EQ(3, units_to_move);
        EXPECT_EQ(no_side, winner);
        // A failed attack leaves the old message standing, unlike a step, which empties the line.
        EXPECT_STREQ(c.killed ? "The enemy was killed!" : "before", message_line);
        EXPECT_EQ(std::vector<Mix_Chunk*>{*c.sound}, sounds_played());
    }
}

TEST_F(Rules, AnEnemyBeyondReachIsTreatedLikeAnEmptySquare) {
    set_unit_at(5, 5, 1); // a knight reaches distance 1 only
    set_unit_at(7, 7, 4);
    select_square(5, 5);
    units_to_move = 1;
    use_scripted_draws({});
    move_or_attack(7, 7);
    EXPECT_EQ(0, draws_made());
    EXPECT_EQ(5, selection.col) << "steps left, two away: nothing happens";
    // The selection from the first call still stands, so changing the steps alone is enough to
    // make the same target end the move.
    board[5][5].moves_left = 0;
    move_or_attack(7, 7);
    EXPECT_EQ(-1, selection.col) << "no steps left: the move ends";
    EXPECT_EQ(0, units_to_move);
    EXPECT_EQ(4, board[7][7].unit_type);
}

// (8, 8) is 3 away and (9, 9) is 4. The second enemy also keeps the first kill from ending the
// game.
TEST_F(Rules, AnArcherReachesExactlyThreeSquaresDiagonally) {
    set_unit_at(5, 5, 2);
    set_unit_at(8, 8, 4);
    set_unit_at(9, 9, 4);
    select_square(5, 5);
    use_scripted_draws(win);
    move_or_attack(8, 8);
    EXPECT_EQ(no_unit, board[8][8].unit_type);
    // Selected again with its move over, the one beyond its reach is an empty target.
    select_square(5, 5);
    use_scripted_draws({});
    move_or_attack(9, 9);
    EXPECT_EQ(0, draws_made());
    EXPECT_EQ(4, board[9][9].unit_type);
}

TEST_F(Rules, KillingTheLastEnemySetsTheWinner) {
    struct victory_case {
        int side;
        int attacker, defender;
        int distance;
    };
    // One kill is next door and one at range 3, since both ways of killing must lead to the
    // victory check.
    const victory_case cases[] = {{side_dark, 1, 4, 1}, {side_light, 6, 2, 3}};
    for (const victory_case& c : cases) {
        reset_battle();
        current_player = c.side;
        set_unit_at(5, 5, c.attacker);
        set_unit_at(5 + c.distance, 5, c.defender);
        select_square(5, 5);
        use_scripted_draws(win);
        move_or_attack(5 + c.distance, 5);
        EXPECT_EQ(c.side, winner);
    }
}

TEST_F(Rules, CheckVictoryNeedsEveryEnemyGone) {
    set_unit_at(0, 0, 0);
    set_unit_at(19, 11, 7);
    check_victory();
    EXPECT_EQ(no_side, winner);
    // Taking the unit off the board directly leaves winner untouched until check_victory looks
    // again.
    board[19][11] = empty_cell;
    check_victory();
    EXPECT_EQ(side_dark, winner);
}

// After its only step a knight would normally be done, but here the enemy on (7, 5) is now next to
// it. It therefore keeps 0 steps instead of move_over, stays selected and is still counted in
// units_to_move, so that it can attack. Only a human is shown the prompt.
TEST_F(Rules, AKnightNextToAnEnemyStaysSelected) {
    for (int cpu = 0; cpu < 2; ++cpu) {
        SCOPED_TRACE(cpu == 1 ? "computer" : "human");
        reset_battle();
        player_is_cpu[side_dark] = cpu;
        set_unit_at(5, 5, 1);
        set_unit_at(7, 5, 4);
        select_square(5, 5);
        units_to_move = 1;
        move_or_attack(6, 5);
        EXPECT_EQ(6, selection.col);
        EXPECT_EQ(5, selection.row);
        EXPECT_EQ(0, board[6][5].moves_left);
        EXPECT_EQ(1, units_to_move);
        EXPECT_STREQ(cpu == 1 ? "" : "Attack enemy, or press (B)", message_line);
    }
}

// The enemy is adjacent here too, but the soldier has used only one of its two steps, so no prompt
// appears.
TEST_F(Rules, ASoldierWithAStepLeftStaysSelectedWithoutTheMessage) {
    set_unit_at(5, 5, 0);
    set_unit_at(7, 5, 4);
    select_square(5, 5);
    move_or_attack(6, 5);
    EXPECT_EQ(6, selection.col);
    EXPECT_EQ(1, board[6][5].moves_left);
    EXPECT_STREQ("", message_line);
}

TEST_F(Rules, AttackingAgainAfterTheMoveIsOverLowersUnitsToMoveAgain) {
    set_unit_at(5, 5, 3);
    set_unit_at(7, 7, 4);
    set_unit_at(2, 2, 4);
    select_square(5, 5);
    units_to_move = 1;
    use_scripted_draws(lose);
    move_or_attack(7, 7);
    EXPECT_EQ(0, units_to_move);
    select_square(5, 5);
    use_scripted_draws(win);
    move_or_attack(2, 2);
    // The counter has no floor at zero: the failed attack takes it from 1 to 0 and the second one
    // to -1.
    EXPECT_EQ(-1, units_to_move);
    EXPECT_EQ(no_unit, board[2][2].unit_type);
}

TEST_F(Rules, AKillNextToACastleTakesIt) {
    set_unit_at(5, 5, 1);
    set_unit_at(6, 5, 4);
    // A further enemy, out of the way, so that the kill does not win the game before the castle is
    // looked at.
    set_unit_at(19, 0, 4);
    set_terrain_at(7, 5, terrain_neutral_castle);
    select_square(5, 5);
    units_to_move = 1;
    // contest, then the castle's candidate (-1, 0): the knight's own new square
    use_scripted_draws({9, 0, 0, 1});
    move_or_attack(6, 5);
    EXPECT_EQ(terrain_dark_castle, terrain_at(7, 5));
    EXPECT_EQ(4, draws_made());
    EXPECT_EQ(1, board[6][5].unit_type);
    // A kill at range takes nothing, even next to a castle.
    reset_battle();
    set_unit_at(5, 5, 2);
    set_unit_at(8, 5, 4);
    set_unit_at(19, 0, 4);
    // The castle touches the archer's own square, so only the fact that it did not move keeps the
    // castle neutral. The two draws counted below are the contest's.
    set_terrain_at(4, 5, terrain_neutral_castle);
    select_square(5, 5);
    use_scripted_draws(win);
    move_or_attack(8, 5);
    EXPECT_EQ(terrain_neutral_castle, terrain_at(4, 5));
    EXPECT_EQ(2, draws_made());
}

} // namespace
