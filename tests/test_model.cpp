// The unit table, counting a side's units, restoring moves, the distance rule, enemies and the
// selection.
#include <gtest/gtest.h>

#include "battle/model.h"

namespace {

// Checks the board and unit rules by writing straight into the global board, current_player and
// selection and then calling the functions that read them. Since that state outlives a test, the
// fixture rebuilds the unit table, empties the board and gives Dark the move before each one. It
// does not reset selection, so a test that depends on it must set it first.
class Model : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_unit_table();
        clear_board();
        current_player = side_dark;
    }
};

TEST_F(Model, UnitTableHoldsTheDarkValuesAndTheirLightCopies) {
    struct row {
        int type, attack, defence, movement, range;
    };
    const row expected[] = {{0, 1, 2, 2, 1}, {1, 2, 2, 1, 1}, {2, 2, 1, 1, 3}, {3, 3, 2, 1, 3}};
    for (const row& r : expected) {
        for (int side = 0; side < 2; ++side) {
            // The Light entries follow the four Dark ones, so type 3 has its Light copy at index
            // 7, and that copy carries 7 as its unit_type.
            const unit_stats& entry = unit_table[r.type + 4 * side];
            SCOPED_TRACE(r.type + 4 * side);
            EXPECT_EQ(r.attack, entry.attack);
            EXPECT_EQ(r.defence, entry.defence);
            EXPECT_EQ(r.movement, entry.movement);
            EXPECT_EQ(r.range, entry.attack_range);
            EXPECT_EQ(r.type + 4 * side, entry.unit_type);
        }
    }
    EXPECT_EQ(0, empty_cell.attack);
    EXPECT_EQ(moves_empty, empty_cell.moves_left);
    EXPECT_EQ(no_unit, empty_cell.unit_type);
}

TEST_F(Model, ClearBoardEmptiesEveryCell) {
    board[0][0] = new_unit(3);
    // The last column and row of the 20 by 12 board, so a clearing loop that stops one short is
    // caught.
    board[19][11] = new_unit(7);
    clear_board();
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            EXPECT_EQ(no_unit, board[col][row].unit_type);
            EXPECT_EQ(moves_empty, board[col][row].moves_left);
        }
    }
}

TEST_F(Model, CountSideUnitsCountsOnlyTheSideToMoveWhateverItsMoves) {
    EXPECT_EQ(0, count_side_units());
    board[1][1] = new_unit(0);
    board[2][2] = new_unit(3);
    // A unit that has finished its move still belongs to its side, so Dark has two units here;
    // type 5 is Light, as 5 / 4 is 1.
    board[2][2].moves_left = move_over;
    board[3][3] = new_unit(5);
    EXPECT_EQ(2, count_side_units());
    current_player = side_light;
    EXPECT_EQ(1, count_side_units());
    // The empty cells' type -1 divides to side 0; they must not count as Dark units.
    current_player = side_dark;
    clear_board();
    EXPECT_EQ(0, count_side_units());
}

TEST_F(Model, ResetMovesGivesBothSidesTheirMovementAndLeavesEmptyCells) {
    for (int type = 0; type < unit_type_count; ++type) {
        board[type][0] = new_unit(type);
        // Alternates the two spent states, move_over and 0, since both must be restored.
        board[type][0].moves_left = type % 2 == 0 ? move_over : 0;
        // No table entry has attack 9, so a reset that copied the whole entry back would be
        // noticed.
        board[type][0].attack = 9;
    }
    reset_moves();
    for (int type = 0; type < unit_type_count; ++type) {
        // Types 0 and 4 are the same unit on the two sides and move 2; the others move 1.
        EXPECT_EQ(type % 4 == 0 ? 2 : 1, board[type][0].moves_left) << type;
        EXPECT_EQ(9, board[type][0].attack) << "other fields are left alone";
    }
    EXPECT_EQ(moves_empty, board[0][5].moves_left);
}

TEST_F(Model, BoardDistanceIsTheLargerOfTheTwoOffsets) {
    // The offsets are 2 and 1, so the distance is 2, where adding them would give 3. A diagonal
    // step therefore counts as 1, as the next line checks.
    EXPECT_EQ(2, board_distance(3, 3, 5, 4));
    EXPECT_EQ(1, board_distance(4, 4, 5, 5));
    EXPECT_EQ(0, board_distance(7, 2, 7, 2));
    EXPECT_EQ(19, board_distance(0, 11, 19, 0));
    for (int col = 0; col < 5; ++col) {
        for (int row = 0; row < 5; ++row) {
            // Range 3 covers a square, not a diamond: (3, 3) is inside although its offsets add up
            // to 6, while (4, 0) is outside.
            EXPECT_EQ(col <= 3 && row <= 3, board_distance(0, 0, col, row) <= 3);
        }
    }
}

TEST_F(Model, SquareReadersHandleEmptySquaresAndTheEdges) {
    board[4][5] = new_unit(6);
    EXPECT_TRUE(holds_unit(4, 5));
    EXPECT_EQ(side_light, side_at(4, 5));
    EXPECT_FALSE(holds_unit(4, 6));
    EXPECT_EQ(no_side, side_at(4, 6));
    EXPECT_FALSE(on_board(-1, 0));
    EXPECT_FALSE(on_board(20, 0));
    EXPECT_FALSE(on_board(0, 12));
    EXPECT_TRUE(on_board(19, 11));
    // The reader must check the bounds itself and answer false for a square off the board, as
    // terrain_at answers -1 below.
    EXPECT_FALSE(holds_unit(-1, 0));
    EXPECT_EQ(-1, terrain_at(0, -1));
}

TEST_F(Model, AnEnemyIsAUnitOfTheOtherSideOnTheBoard) {
    board[4][5] = new_unit(6);
    board[0][0] = new_unit(1);
    struct enemy_case {
        int col, row, side;
        bool enemy;
    };
    // Each of the two units is asked about from both sides, so a check for mere presence would
    // fail. Empty squares and squares off the board are nobody's enemy.
    const enemy_case cases[] = {
        {4, 5, side_dark, true},   {4, 5, side_light, false},  {0, 0, side_light, true},
        {0, 0, side_dark, false},  {4, 6, side_dark, false},   {4, 6, side_light, false},
        {-1, 0, side_dark, false}, {20, 5, side_light, false},
    };
    for (const enemy_case& c : cases) {
        EXPECT_EQ(c.enemy, is_enemy_of(c.col, c.row, c.side))
            << "(" << c.col << ", " << c.row << ") for side " << c.side;
    }
}

TEST_F(Model, TheSelectedCellExistsOnlyWithASelection) {
    board[3][7] = new_unit(2);
    selection = {3, 7};
    ASSERT_TRUE(has_selection());
    // Comparing addresses proves that selected_cell gives the board's own cell, so a change made
    // through it reaches the board.
    EXPECT_EQ(&board[3][7], &selected_cell());
    clear_selection();
    // The row still holds 7 at this point, so the col alone decides whether there is a selection.
    EXPECT_FALSE(has_selection());
    EXPECT_EQ(7, selection.row) << "only the col is reset";
    // A build that keeps assertions (the sanitizer build) stops the program on reading the cell
    // of no selection instead of reading outside the board; a release build (the ARM one, which
    // tests the code as it ships) has none.
#ifndef NDEBUG
    EXPECT_DEATH(selected_cell(), "has_selection");
#endif
}

} // namespace
