// Castles taken by a unit that arrives next to them, and the reinforcements they bring.
#include <gtest/gtest.h>

#include <cstring>

#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "battle/castles.h"
#include "battle/model.h"
#include "battle/view.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/harness.h"

namespace {

// Builds small positions and runs check_castles() on them through arrive(), which selects the
// unit's square, loads the scripted draws and measures the virtual time spent. Tests write units,
// terrain and the side to move into global game state, then read back the board, message, sounds,
// draw count and elapsed time. Because that state is shared, SetUp() resets it before each test,
// and tests that check several positions call reset_battle() between them. Unit types run from 0
// to 3 for the Dark and 4 to 7 for the Light, hence the 4 * side in the set-ups.
class Castles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { open_battle_fixture(); }
    static void TearDownTestSuite() { close_battle_fixture(); }
    void SetUp() override { reset_battle(); }

    // Runs the check for a unit of the side to move at (col, row) and returns the time it took.
    Uint32 arrive(int col, int row, const std::vector<int>& draws) {
        select_square(col, row);
        use_scripted_draws(draws);
        // Read after the selection and the script are in place, so the difference covers
        // check_castles() alone.
        Uint32 before = virtual_now;
        check_castles();
        return virtual_now - before;
    }
};

TEST_F(Castles, OwnCastlesAreNotTaken) {
    for (int side = 0; side < 2; ++side) {
        reset_battle();
        current_player = side;
        set_unit_at(5, 5, 4 * side);
        // Relies on the Light's castle code directly following the Dark's, so that adding the side
        // gives that side's own castle.
        set_terrain_at(6, 6, terrain_dark_castle + side);
        // A marker text: finding it unchanged afterwards shows that no message was written.
        std::strcpy(message_line, "before");
        Uint32 took = arrive(5, 5, {});
        EXPECT_EQ(terrain_dark_castle + side, terrain_at(6, 6));
        EXPECT_EQ(0, draws_made());
        EXPECT_LE(took, 2u) << "no wait";
        EXPECT_TRUE(sounds_played().empty());
        EXPECT_STREQ("before", message_line);
        EXPECT_EQ(5, selection.col);
    }
}

TEST_F(Castles, CapturesNeutralAndEnemyCastlesForTheSideToMove) {
    struct capture_case {
        int side;
        int castle;
        int becomes;
    };
    const capture_case cases[] = {
        {side_dark, terrain_neutral_castle, terrain_dark_castle},
        {side_dark, terrain_light_castle, terrain_dark_castle},
        {side_light, terrain_neutral_castle, terrain_light_castle},
        {side_light, terrain_dark_castle, terrain_light_castle},
    };
    for (const capture_case& c : cases) {
        reset_battle();
        current_player = c.side;
        set_unit_at(5, 5, 4 * c.side + 1);
        set_terrain_at(4, 4, c.castle);
        set_terrain_at(5, 4, terrain_rock); // the candidate below: (4 + 1, 4 + 0)
        units_to_move = 1;
        // An offset is draw % 3 - 1, so 2 and 1 give +1 and 0: the Rock at (5, 4). Rock takes no
        // unit, so the draw for a kind is not made and the count stays at two.
        Uint32 took = arrive(5, 5, {2, 1});
        EXPECT_EQ(c.becomes, terrain_at(4, 4));
        EXPECT_EQ(2, draws_made());
        EXPECT_STREQ("Castle captured!", message_line);
        EXPECT_EQ(std::vector<Mix_Chunk*>{sound_castle}, sounds_played());
        // A capture without reinforcements pauses for 300 ms; the upper bound leaves 5 ms of slack
        // and would catch a second pause.
        EXPECT_GE(took, 300u);
        EXPECT_LE(took, 305u);
        // With no unit arriving the count keeps its value, and the capturing unit stays selected.
        EXPECT_EQ(1, units_to_move);
        EXPECT_EQ(5, selection.col);
        EXPECT_EQ(5, selection.row);
    }
}

TEST_F(Castles, AHomeCastleChangesHandsBackAndForth) {
    set_terrain_at(18, 5, terrain_light_castle);
    set_unit_at(17, 4, 1);
    // Both offsets are 1 % 3 - 1 = 0, so the candidate is the castle itself and no new unit
    // appears to disturb the second half.
    arrive(17, 4, {1, 1});
    EXPECT_EQ(terrain_dark_castle, terrain_at(18, 5));
    // No reset here: the second capture has to start from the Dark Castle the first one left
    // behind.
    current_player = side_light;
    set_unit_at(19, 6, 5);
    arrive(19, 6, {1, 1});
    EXPECT_EQ(terrain_light_castle, terrain_at(18, 5));
}

TEST_F(Castles, ReinforcementCandidates) {
    struct candidate_case {
        const char* name;
        int unit_col, unit_row;
        int castle_col, castle_row;
        int r1, r2;
        int candidate_terrain; // written at the candidate when it is on the board
        bool arrives;
    };
    const candidate_case cases[] = {
        {"plain beside the castle", 5, 5, 6, 5, 2, 0, terrain_plain, true},
        {"grasslands beside the castle", 5, 5, 6, 5, 1, 2, terrain_grasslands, true},
        {"the castle itself", 5, 5, 6, 5, 1, 1, terrain_neutral_castle, false},
        {"the capturing unit's square", 5, 5, 6, 5, 0, 1, terrain_plain, false},
        {"forest", 5, 5, 6, 5, 2, 2, terrain_forest, false},
        {"water", 5, 5, 6, 5, 2, 2, terrain_water, false},
        {"above row 0", 5, 0, 6, 0, 1, 0, terrain_plain, false},
        {"below row 11", 5, 11, 6, 11, 1, 2, terrain_plain, false},
        {"left of column 0", 1, 5, 0, 5, 0, 1, terrain_plain, false},
    };
    for (const candidate_case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_battle();
        set_unit_at(c.unit_col, c.unit_row, 0);
        set_terrain_at(c.castle_col, c.castle_row, terrain_neutral_castle);
        // Repeats the rule under test to find the candidate: with the castle at (6, 5), draws 2
        // and 0 give (6 + 1, 5 - 1) = (7, 4).
        int col = c.castle_col + c.r1 % 3 - 1;
        int row = c.castle_row + c.r2 % 3 - 1;
        // Some candidates lie off the board, where there is no square to write, and the castle's
        // own square keeps the castle set above.
        if (on_board(col, row) && !(col == c.castle_col && row == c.castle_row)) {
            set_terrain_at(col, row, c.candidate_terrain);
        }
        units_to_move = 1;
        // The third draw picks the kind: 6 % 4 = 2, an Archer.
        Uint32 took = arrive(c.unit_col, c.unit_row, {c.r1, c.r2, 6});
        EXPECT_EQ(terrain_dark_castle, terrain_at(c.castle_col, c.castle_row));
        if (c.arrives) {
            EXPECT_EQ(3, draws_made());
            ASSERT_TRUE(on_board(col, row));
            EXPECT_EQ(2, board[col][row].unit_type);
            EXPECT_EQ(1, board[col][row].moves_left) << "a full copy of its unit_table entry";
            EXPECT_EQ(3, board[col][row].attack_range);
            // The new unit counts among those still to move this turn, so the count rises from 1
            // to 2.
            EXPECT_EQ(2, units_to_move);
            EXPECT_STREQ("Reinforcements have arrived!", message_line);
            EXPECT_EQ((std::vector<Mix_Chunk*>{sound_spawn, sound_castle}), sounds_played());
            EXPECT_GE(took, 600u);
            EXPECT_LE(took, 605u);
        } else {
            // The refused candidate leaves the third scripted number unused.
            EXPECT_EQ(2, draws_made());
            EXPECT_EQ(1, units_to_move);
            EXPECT_STREQ("Castle captured!", message_line);
            EXPECT_EQ(std::vector<Mix_Chunk*>{sound_castle}, sounds_played());
            EXPECT_GE(took, 300u);
            EXPECT_LE(took, 305u);
            // Matters most when the candidate is this very square: the new unit must not replace
            // the one that took the castle.
            EXPECT_EQ(0, board[c.unit_col][c.unit_row].unit_type);
        }
    }
}

TEST_F(Castles, ALightReinforcementIsOfTheLightSide) {
    current_player = side_light;
    set_unit_at(5, 5, 4);
    set_terrain_at(6, 5, terrain_dark_castle);
    arrive(5, 5, {2, 1, 3}); // candidate (7, 5); 3 % 4 = 3, a Mage
    // The kind is added to the side's first type: 4 + 3 = 7.
    EXPECT_EQ(7, board[7][5].unit_type);
}

TEST_F(Castles, TwoCastlesInOneArrivalEachDrawTheirOwnCandidate) {
    set_unit_at(5, 5, 1);
    set_terrain_at(4, 4, terrain_neutral_castle);
    set_terrain_at(6, 6, terrain_light_castle);
    units_to_move = 1;
    // Scan order: (4, 4) first, whose candidate (4, 3) gets a Soldier; then (6, 6), whose
    // candidate is the castle itself.
    Uint32 took = arrive(5, 5, {1, 0, 4, 1, 1});
    // Three draws for the first castle, two for its square and one for the kind, then two for the
    // second, whose candidate is refused.
    EXPECT_EQ(5, draws_made());
    EXPECT_EQ(terrain_dark_castle, terrain_at(4, 4));
    EXPECT_EQ(terrain_dark_castle, terrain_at(6, 6));
    EXPECT_EQ(0, board[4][3].unit_type);
    EXPECT_EQ(2, units_to_move);
    EXPECT_STREQ("Reinforcements have arrived!", message_line);
    EXPECT_EQ((std::vector<Mix_Chunk*>{sound_spawn, sound_castle}), sounds_played())
        << "the castle sound plays once for both";
    // Two castles and one new unit still cost a single 600 ms pause, not one pause per castle.
    EXPECT_GE(took, 600u);
    EXPECT_LE(took, 605u);
    // Without reinforcements: both taken, the sound once, the shorter pause.
    reset_battle();
    set_unit_at(5, 5, 1);
    set_terrain_at(4, 6, terrain_neutral_castle);
    set_terrain_at(6, 4, terrain_neutral_castle);
    // Each pair of ones points at its own castle, so the result does not depend on which castle is
    // scanned first.
    took = arrive(5, 5, {1, 1, 1, 1});
    EXPECT_EQ(4, draws_made());
    EXPECT_EQ(terrain_dark_castle, terrain_at(4, 6));
    EXPECT_EQ(terrain_dark_castle, terrain_at(6, 4));
    EXPECT_EQ(std::vector<Mix_Chunk*>{sound_castle}, sounds_played());
    EXPECT_GE(took, 300u);
    EXPECT_LE(took, 305u);
}

TEST_F(Castles, CastlesTwoAwayAreNotTaken) {
    set_unit_at(5, 5, 0);
    // One castle is two columns away, the other two squares away on the diagonal; a scan wider
    // than one square would draw, and the count below would show it.
    set_terrain_at(7, 5, terrain_neutral_castle);
    set_terrain_at(3, 3, terrain_light_castle);
    arrive(5, 5, {});
    EXPECT_EQ(terrain_neutral_castle, terrain_at(7, 5));
    EXPECT_EQ(terrain_light_castle, terrain_at(3, 3));
    EXPECT_EQ(0, draws_made());
}

TEST_F(Castles, ACornerUnitScansOnlyTheBoard) {
    set_unit_at(0, 0, 0);
    set_terrain_at(1, 1, terrain_neutral_castle);
    // Five of the nine squares around (0, 0), counting its own, lie off the board; the one castle
    // still takes exactly its two draws.
    arrive(0, 0, {1, 1});
    EXPECT_EQ(terrain_dark_castle, terrain_at(1, 1));
    EXPECT_EQ(2, draws_made());
}

} // namespace
