// The board view: balance bar, cursor, fading, top bar and status line, checked on
// the pixels of back_buffer. handheld_test_view.cpp runs the same cases on the handheld build.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "battle/model.h"
#include "battle/view.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/text.h"
#include "tests/support/battle_fixture.h"

namespace {

// Sets up a battle in the model, draws it, and checks single pixels or whole strips of
// back_buffer. The fixture's pictures have known colours, so a pixel tells which tile, cursor or
// marker column landed there. The pictures are opened once for the whole suite, while the battle
// is reset before each test; tests that loop over a table of cases reset it again for each case
// that draws the board. Where the handheld and desktop builds differ, the tables hold both results
// and handheld_build picks one.
class View : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { open_battle_fixture(); }
    static void TearDownTestSuite() { close_battle_fixture(); }
    void SetUp() override { reset_battle(); }
};

// Units enough for the given counts, Dark from the top-left, Light from the bottom-right.
void place_armies(int dark, int light) {
    for (int i = 0; i < dark; ++i) {
        // Dark units take types 0 to 3 in turn and Light units 4 to 7. The tenth Light unit, i =
        // 9, has type 5 and stands at column 10 of row 11.
        set_unit_at(i % board_cols, i / board_cols, i % 4);
    }
    for (int i = 0; i < light; ++i) {
        set_unit_at(19 - i % board_cols, 11 - i / board_cols, 4 + i % 4);
    }
}

std::vector<Uint32> pixels(int x1, int y1, int x2, int y2) {
    // Both corners are included: (0, 206) to (319, 227) gives 320 * 22 values, row by row.
    std::vector<Uint32> values;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            values.push_back(back_pixel(x, y));
        }
    }
    return values;
}

struct balance_case {
    int dark, light;
    // The strip column shown at the left edge of the screen; -1 leaves it unchecked, as for
    // marker_x.
    int background_x;
    int handheld_frame, desktop_frame;
    int marker_x; // -1 where the two builds may differ by a pixel
};

// The desktop frames equal 7 times the Light share, cut to a whole number: 5 : 2 gives 2 and 8 : 8
// gives 3. The handheld frame is one lower at each ratio in sevenths. The listed positions fit 1 +
// 298 * Dark share for the marker and 310 - 298 * Dark share for the background, also cut: 6 : 1
// gives 256 and 54.
const balance_case balance_cases[] = {
    {8, 8, 161, 3, 3, 150}, {16, 0, 12, 0, 0, 299}, {0, 16, 310, 7, 7, 1},
    {6, 1, 54, 0, 1, 256},  {1, 1, 161, 3, 3, 150}, {5, 2, -1, 1, 2, -1},
    {4, 3, -1, 2, 3, -1},   {3, 4, -1, 3, 4, -1},   {10, 4, -1, 1, 2, -1},
};

TEST_F(View, BalanceFollowsTheShareOfDarkUnitsInEachBuild) {
    for (const balance_case& c : balance_cases) {
        SCOPED_TRACE(std::to_string(c.dark) + " : " + std::to_string(c.light));
        balance_view view = compute_balance(c.dark, c.light);
        if (c.background_x >= 0) {
            EXPECT_EQ(c.background_x, view.background_x);
        }
        EXPECT_EQ(handheld_build ? c.handheld_frame : c.desktop_frame, view.frame);
        if (c.marker_x >= 0) {
            EXPECT_EQ(c.marker_x, view.marker_x);
        }
    }
}

TEST_F(View, BalanceBarIsDrawnFromTheCountsOnTheBoard) {
    for (const balance_case& c : balance_cases) {
        // Rows without an exact position cannot be checked pixel by pixel.
        if (c.background_x < 0 || c.dark + c.light > 16) {
            continue;
        }
        SCOPED_TRACE(std::to_string(c.dark) + " : " + std::to_string(c.light));
        reset_battle();
        place_armies(c.dark, c.light);
        // Units whose move is over count the same.
        board[0][0].moves_left = move_over;
        draw_board();
        int frame = handheld_build ? c.handheld_frame : c.desktop_frame;
        // Marker frames are 22 pixels wide and lie side by side, with values rising by one per
        // column, so frame 3 starts at the base plus 66.
        Uint32 marker = fixture_marker_base + static_cast<Uint32>(22 * frame);
        // The background strip's column x holds x + 1.
        Uint32 background = static_cast<Uint32>(c.background_x) + 1;
        // The first and last of the bar's 22 rows.
        for (int y : {206, 227}) {
            if (c.marker_x > 0) {
                EXPECT_EQ(background, back_pixel(0, y));
            }
            EXPECT_EQ(marker, back_pixel(c.marker_x, y));
            // A marker at 299 has its last column at 320, just off the screen, so its right edge
            // is checked for the other positions.
            if (c.marker_x + 21 < 320) {
                EXPECT_EQ(marker + 21, back_pixel(c.marker_x + 21, y));
                // The background goes on beneath the marker without a jump: at 150 with
                // background_x 161, screen column 172 shows strip column 333, which holds 334.
                EXPECT_EQ(background + static_cast<Uint32>(c.marker_x + 22),
                          back_pixel(c.marker_x + 22, y));
            }
        }
        EXPECT_NE(marker, back_pixel(c.marker_x, 205));
        EXPECT_EQ(colour_from_code(3), back_pixel(c.marker_x, 229));
    }
}

TEST_F(View, NoUnitOnTheBoardLeavesTheBalanceBarAlone) {
    // With no units there is no share to compute, 0 out of 0. Painting the bar beforehand shows
    // that draw_board leaves these rows untouched.
    fill_rect(back_buffer, 0, 206, 319, 227, colour_from_code(1));
    draw_board();
    EXPECT_EQ(std::vector<Uint32>(320 * 22, colour_from_code(1)), pixels(0, 206, 319, 227));
}

TEST_F(View, TerrainAndUnitTilesLandOnTheirSquares) {
    set_terrain_at(3, 4, terrain_forest);
    set_unit_at(7, 2, 6);
    set_terrain_at(7, 2, terrain_grasslands);
    draw_board();
    EXPECT_EQ(fixture_tile_colour(terrain_forest),
              back_pixel(fixture_square_x(3), fixture_square_y(4)));
    EXPECT_EQ(fixture_tile_colour(terrain_forest),
              back_pixel(fixture_square_x(3) + 15, fixture_square_y(4) + 15));
    // Tiles are 16 pixels wide, so offset 15 is still forest and offset 16 already belongs to the
    // plain square beside it.
    EXPECT_EQ(fixture_tile_colour(terrain_plain),
              back_pixel(fixture_square_x(3) + 16, fixture_square_y(4)));
    EXPECT_EQ(fixture_tile_colour(6), back_pixel(fixture_square_x(7) + 8, fixture_square_y(2) + 8));
    // The unit tile's transparent corner shows the terrain under it.
    EXPECT_EQ(fixture_tile_colour(terrain_grasslands),
              back_pixel(fixture_square_x(7), fixture_square_y(2)));
}

TEST_F(View, TheCursorOnRowZeroLosesItsTopRowToTheBlackLine) {
    struct cursor_case {
        int row;
        Uint32 top_row_colour;
    };
    for (int row : {0, 1, 11}) {
        SCOPED_TRACE(row);
        reset_battle();
        cursor_col = 5;
        cursor_row = row;
        draw_board();
        // The cursor is 18 pixels square and reaches one pixel beyond the tile on each side. On
        // row 0 its top edge therefore falls on screen row 13, where the black line covers it.
        int x = fixture_square_x(5) - 1;
        int y = fixture_square_y(row) - 1;
        Uint32 ring = fixture_cursor_colour();
        EXPECT_EQ(row == 0 ? colour_from_code(0) : ring, back_pixel(x + 9, y));
        EXPECT_EQ(ring, back_pixel(x, y + 1));
        EXPECT_EQ(ring, back_pixel(x + 17, y + 17));
        EXPECT_EQ(ring, back_pixel(x + 9, y + 17));
        // The cursor's middle is transparent and lets the terrain through.
        EXPECT_EQ(fixture_tile_colour(terrain_plain), back_pixel(x + 9, y + 9));
    }
    // The black line runs across the whole screen, under the white top bar.
    EXPECT_EQ(std::vector<Uint32>(320, colour_from_code(0)), pixels(0, 13, 319, 13));
    EXPECT_EQ(std::vector<Uint32>(320, colour_from_code(3)), pixels(0, 12, 319, 12));
}

TEST_F(View, TheCursorPictureFollowsTheSelectionAndTheSide) {
    struct picture_case {
        const char* name;
        bool selected;
        int moves_left;
        int cpu;
        int expected; // 0 none, 1 cursor, 2 move cursor
    };
    // The move cursor needs both a selected unit and a step left; move_over counts as no step.
    // During a computer's turn there is no cursor at all.
    const picture_case cases[] = {
        {"nothing selected", false, 1, 0, 1},
        {"selected with a step left", true, 1, 0, 2},
        {"selected with no step left", true, 0, 0, 1},
        {"selected with its move over", true, move_over, 0, 1},
        {"the computer's turn", false, 1, 1, 0},
    };
    for (const picture_case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_battle();
        player_is_cpu[side_dark] = c.cpu;
        set_unit_at(2, 2, 0);
        board[2][2].moves_left = c.moves_left;
        if (c.selected) {
            select_square(2, 2);
        }
        // The cursor stands away from the unit, so the picture must follow the selected square and
        // not the one under the cursor.
        cursor_col = 9;
        cursor_row = 9;
        draw_board();
        // This is the cursor's corner pixel, one outside its square. Without a cursor it belongs
        // to the plain tile at (8, 8).
        Uint32 at = back_pixel(fixture_square_x(9) - 1, fixture_square_y(9) - 1);
        Uint32 expected = c.expected == 0   ? fixture_tile_colour(terrain_plain)
                          : c.expected == 1 ? fixture_cursor_colour()
                                            : fixture_move_cursor_colour();
        EXPECT_EQ(expected, at);
    }
}

TEST_F(View, OnlyTheSideToMoveIsFadedWhenItHasNoStepLeft) {
    struct fade_case {
        int side_to_move;
        int unit_type;
        int moves_left;
        bool faded;
    };
    // Types 0 to 3 are Dark and 4 to 7 Light. The other side's units keep their full colour even
    // with no moves left.
    const fade_case cases[] = {
        {0, 0, 2, false}, {0, 0, 0, true},          {0, 1, move_over, true},
        {0, 3, 1, false}, {0, 4, 0, false},         {0, 5, move_over, false},
        {1, 4, 0, true},  {1, 5, move_over, true},  {1, 6, 1, false},
        {1, 0, 0, false}, {1, 2, move_over, false}, {1, 0, 2, false},
    };
    for (const fade_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side_to_move) + " to move: type " +
                     std::to_string(c.unit_type) + ", moves " + std::to_string(c.moves_left));
        reset_battle();
        current_player = c.side_to_move;
        set_unit_at(4, 4, c.unit_type);
        board[4][4].moves_left = c.moves_left;
        draw_board();
        // The middle of a unit tile is opaque, unlike its corner, so an unfaded unit shows its
        // exact tile colour here.
        Uint32 middle = back_pixel(fixture_square_x(4) + 8, fixture_square_y(4) + 8);
        if (c.faded) {
            // A faded unit is a blend, so the pixel matches neither the unit's colour nor the
            // terrain's.
            EXPECT_NE(fixture_tile_colour(c.unit_type), middle);
            EXPECT_NE(fixture_tile_colour(terrain_plain), middle);
        } else {
            EXPECT_EQ(fixture_tile_colour(c.unit_type), middle);
        }
        // Fading works through the alpha of the shared sheet; left lowered, it would fade tiles
        // drawn afterwards too.
        EXPECT_EQ(255, tile_sheet->format->alpha) << "the sheet is opaque again";
    }
}

// What the status strip shows, against the same text drawn on the same strip.
void expect_status(const char* text, int colour_code) {
    // Read before the reference is drawn, which overwrites the same rows. The strip then holds the
    // reference, so each check needs a new draw_status_line before it.
    std::vector<Uint32> shown = pixels(0, 228, 319, 239);
    fill_rect(back_buffer, 0, 228, 320, 240, colour_from_code(colour_code));
    draw_text(back_buffer, nullptr, text, 0, 228, 0, colour_code);
    EXPECT_EQ(pixels(0, 228, 319, 239), shown) << text;
}

TEST_F(View, StatusLineDescribesTheSelectionOrTheCursorSquare) {
    set_terrain_at(2, 3, terrain_neutral_castle);
    set_unit_at(6, 6, 3);
    // A finished move must read as 0 moves left in the text, whatever value move_over has.
    board[6][6].moves_left = move_over;
    set_unit_at(7, 7, 4);
    draw_status_line(2, 3);
    expect_status("Terrain: Neutral Castle", 3);
    draw_status_line(7, 7);
    expect_status("Light Soldier. Moves Left: 2  (B): Stats", 3);
    draw_status_line(6, 6);
    // The name is padded to 15 characters, the length of "Light Soldier. ", so the moves start at
    // the same character for both units.
    expect_status("Dark Mage.     Moves Left: 0  (B): Stats", 3);
    select_square(6, 6);
    // A selection wins over the cursor square: (2, 3) is the castle, yet the line describes the
    // Mage, on a strip of colour 2.
    draw_status_line(2, 3);
    expect_status("Dark Mage.     Moves Left: 0  (B): Stats", 2);
}

TEST_F(View, StatusLineNamesEveryTerrain) {
    // The order must follow the terrain codes, since a name is looked up by its distance from
    // terrain_plain.
    const char* names[] = {"Terrain: Plain",       "Terrain: Grasslands",
                           "Terrain: Forest",      "Terrain: Water",
                           "Terrain: Rock",        "Terrain: Neutral Castle",
                           "Terrain: Dark Castle", "Terrain: Light Castle"};
    for (int code = terrain_plain; code <= terrain_light_castle; ++code) {
        set_terrain_at(1, 1, code);
        draw_status_line(1, 1);
        expect_status(names[code - terrain_plain], 3);
    }
}

TEST_F(View, RowTwoTwentyEightKeepsItsColourDuringAComputerTurn) {
    set_unit_at(6, 6, 3);
    select_square(6, 6);
    // The selection leaves the strip in colour 2. Column 319 is looked at because it lies to the
    // right of the text.
    draw_status_line(0, 0);
    EXPECT_EQ(colour_from_code(2), back_pixel(319, 228));
    player_is_cpu[0] = 1;
    player_is_cpu[1] = 1;
    selection.col = -1;
    // With both sides played by the computer this call leaves row 228 alone, and draw_board
    // whitens the strip from row 229 down. Row 228 thus keeps the colour of the last status line.
    draw_status_line(0, 0);
    draw_board();
    EXPECT_EQ(colour_from_code(2), back_pixel(319, 228));
    EXPECT_EQ(colour_from_code(3), back_pixel(319, 229));
    EXPECT_EQ(colour_from_code(3), back_pixel(0, 239));
    // With one human side the status line is drawn again.
    player_is_cpu[1] = 0;
    draw_status_line(0, 0);
    EXPECT_EQ(colour_from_code(3), back_pixel(319, 228));
}

TEST_F(View, TheTopBarShowsTheMessageAndAnEmptyOneBlanksIt) {
    set_unit_at(0, 0, 0);
    show_message("Castle captured!");
    EXPECT_STREQ("Castle captured!", message_line);
    std::vector<Uint32> bar = pixels(0, 0, 319, 12);
    EXPECT_NE(std::vector<Uint32>(320 * 13, colour_from_code(3)), bar);
    // Passing the empty text through "%s" still counts as a message: it clears message_line and
    // turns all 13 rows of the bar white.
    show_message("%s", "");
    EXPECT_STREQ("", message_line);
    EXPECT_EQ(std::vector<Uint32>(320 * 13, colour_from_code(3)), pixels(0, 0, 319, 12));
    show_message("Turn %d of %s", 12, std::string(100, 'x').c_str());
    // One place of the capacity holds the terminating zero, so the cut message is one character
    // shorter.
    EXPECT_EQ(message_capacity - 1, std::strlen(message_line)) << "cut to fit";
    EXPECT_EQ(0, std::strncmp("Turn 12 of xxx", message_line, 14));
}

} // namespace
