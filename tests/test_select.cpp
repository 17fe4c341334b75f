// Selection: selecting a unit of the side to move, what an enemy or an empty square does, and
// the threat highlights, checked on the pixels of back_buffer. handheld_test_select.cpp runs the
// same cases on the handheld build.
#include <gtest/gtest.h>

#include <cstring>

#include "battle/model.h"
#include "battle/select.h"
#include "battle/view.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "tests/support/battle_fixture.h"

namespace {

class Select : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { open_battle_fixture(); }
    static void TearDownTestSuite() { close_battle_fixture(); }
    void SetUp() override { reset_battle(); }
};

TEST_F(Select, SelectionAndThreatHighlightsShowThroughTheTiles) {
    set_unit_at(5, 5, 2);
    set_unit_at(8, 8, 4); // three away diagonally: in reach
    set_unit_at(9, 5, 5); // four away: out of reach
    set_unit_at(6, 6, 1); // own unit: never highlighted
    set_unit_at(0, 0, 7); // far away
    draw_board();
    select_unit(5, 5);
    EXPECT_EQ(5, selection.col);
    EXPECT_EQ(colour_from_code(2), back_pixel(fixture_square_x(5), fixture_square_y(5)));
    EXPECT_EQ(colour_from_code(1), back_pixel(fixture_square_x(8), fixture_square_y(8)));
    EXPECT_EQ(fixture_tile_colour(terrain_plain),
              back_pixel(fixture_square_x(9), fixture_square_y(5)));
    EXPECT_EQ(fixture_tile_colour(terrain_plain),
              back_pixel(fixture_square_x(6), fixture_square_y(6)));
    EXPECT_EQ(1, show_threats());
    // A redraw keeps the selection's fill and loses the threat's.
    draw_board();
    EXPECT_EQ(colour_from_code(2), back_pixel(fixture_square_x(5), fixture_square_y(5)));
    EXPECT_EQ(fixture_tile_colour(terrain_plain),
              back_pixel(fixture_square_x(8), fixture_square_y(8)));
    // Deselecting still shows the fill until the next redraw.
    deselect_unit();
    EXPECT_EQ(-1, selection.col);
    EXPECT_EQ(colour_from_code(2), back_pixel(fixture_square_x(5), fixture_square_y(5)));
    draw_board();
    EXPECT_EQ(fixture_tile_colour(terrain_plain),
              back_pixel(fixture_square_x(5), fixture_square_y(5)));
}

TEST_F(Select, SelectingAnEnemyOrAnEmptySquare) {
    set_unit_at(3, 3, 4);
    std::strcpy(message_line, "before");
    select_unit(4, 4);
    EXPECT_STREQ("before", message_line) << "an empty square does nothing";
    EXPECT_EQ(-1, selection.col);
    select_unit(3, 3);
    EXPECT_STREQ("That is an enemy soldier!", message_line);
    EXPECT_EQ(-1, selection.col);
}

TEST_F(Select, ThreatsScanOnlyTheBoardAroundACorner) {
    set_unit_at(0, 0, 0);
    set_unit_at(1, 1, 5);
    set_unit_at(2, 0, 5);
    select_square(0, 0);
    EXPECT_EQ(1, show_threats());
    selection.col = -1;
    EXPECT_EQ(0, show_threats()) << "nothing selected";
}

} // namespace
