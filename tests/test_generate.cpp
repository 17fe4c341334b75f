// A new battlefield: the terrain layers, the draws they cost, and the two armies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "battle/generate.h"
#include "battle/model.h"
#include "platform/random.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/harness.h"

namespace {

// Fifty seeds at three draws each: column, row and terrain.
constexpr int seed_draws = 150;
// Eight rocks and eight castles, at two draws each.
constexpr int scatter_draws = 32; // rocks and neutral castles
constexpr int home_draws = 2;

class Generate : public ::testing::Test {
  protected:
    // The fixture is opened once for all the tests here, and SetUp resets the battle before each
    // of them.
    static void SetUpTestSuite() { open_battle_fixture(); }
    static void TearDownTestSuite() { close_battle_fixture(); }
    void SetUp() override {
        reset_battle();
        // Something to be overwritten: generation starts from a fresh field.
        set_terrain_at(3, 3, terrain_water);
    }
};

// Fifty seeds of which the first is the given one and the others are Plain at (0, 0).
std::vector<int> seeds_with(int col, int row, int code) {
    // The third draw counts from Plain: Grasslands is code 9 and Plain 8, so its draw is 1. The
    // zeros that fill up the rest make 49 Plain seeds at (0, 0).
    std::vector<int> draws = {col, row, code - terrain_plain};
    draws.resize(seed_draws, 0);
    return draws;
}

// Rocks and castles all at (0, 0) and (4, 0), both home blocks at rows 0..2.
void finish_draws(std::vector<int>& draws) {
    // The eight rocks fall on (0, 0), inside the Dark's home block, which is laid afterwards and
    // turns the square back to Plain. That is why expect_map lists no rock.
    draws.resize(draws.size() + scatter_draws + home_draws, 0);
}

// Every square as the all-zero draws leave it, with the given exceptions.
void expect_map(const std::vector<std::vector<int>>& exceptions) {
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            int expected = terrain_plain;
            if (col == 4 && row == 0) {
                expected = terrain_neutral_castle;
            } else if (col == 1 && row == 1) {
                expected = terrain_dark_castle;
            } else if (col == 18 && row == 1) {
                expected = terrain_light_castle;
            }
            // Exceptions are looked at last, so they win over the castles above. Squares not named
            // must be Plain, which also catches terrain left over from before.
            for (const auto& e : exceptions) {
                if (e[0] == col && e[1] == row) {
                    expected = e[2];
                }
            }
            EXPECT_EQ(expected, terrain_at(col, row)) << "at " << col << ", " << row;
        }
    }
}

TEST_F(Generate, EveryDrawZeroGivesAPlainFieldWithThreeCastles) {
    std::vector<int> draws(seed_draws, 0);
    finish_draws(draws);
    use_scripted_draws(draws);
    generate_battlefield();
    // 150 seed draws and 34 at the end make 184. An exact match shows that the 15 growth passes
    // drew nothing for Plain.
    EXPECT_EQ(static_cast<int>(draws.size()), draws_made()) << "plain seeds never grow";
    expect_map({});
    // The tables are read as [row][column within the block], and -1 is the castle in the middle,
    // which holds no unit. The Light's block mirrors the Dark's, starting at column 17.
    const int dark[3][3] = {{2, 1, 0}, {3, -1, 0}, {2, 1, 0}};
    const int light[3][3] = {{4, 5, 6}, {4, -1, 7}, {4, 5, 6}};
    for (int row = 0; row < 3; ++row) {
        for (int dc = 0; dc < 3; ++dc) {
            EXPECT_EQ(dark[row][dc], board[dc][row].unit_type) << dc << ", " << row;
            EXPECT_EQ(light[row][dc], board[17 + dc][row].unit_type) << 17 + dc << ", " << row;
        }
    }
    EXPECT_EQ(2, board[2][0].moves_left) << "units start with their full movement";
    EXPECT_EQ(3, board[0][1].attack);
}

// An even first draw points left and an odd one up; an even second draw makes the step and an odd
// one stays. Both are drawn even when the step leads off the board, so such a case costs the same
// and adds no square.
TEST_F(Generate, ALoneGrasslandsSquareGrowsUpOrLeftOrNotAtAll) {
    struct growth_case {
        const char* name;
        int col, row;
        int e1, e2;
        std::vector<std::vector<int>> grown; // squares Grasslands afterwards
    };
    const growth_case cases[] = {
        {"even, even: to the left", 5, 5, 0, 0, {{5, 5, 9}, {4, 5, 9}}},
        {"odd, even: upwards", 5, 5, 1, 2, {{5, 5, 9}, {5, 4, 9}}},
        {"even, odd: stays", 5, 5, 2, 1, {{5, 5, 9}}},
        {"odd, odd: stays", 5, 5, 3, 3, {{5, 5, 9}}},
        {"column 0 to the left falls off", 0, 7, 0, 0, {{0, 7, 9}}},
        {"row 0 upwards falls off", 9, 0, 1, 0, {{9, 0, 9}}},
    };
    for (const growth_case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp ran once for the whole loop, so each case has to clear the field for itself.
        reset_battle();
        std::vector<int> draws = seeds_with(c.col, c.row, terrain_grasslands);
        draws.push_back(c.e1);
        draws.push_back(c.e2);
        // The later passes keep every Grasslands square where it is (second draw odd).
        for (int pass = 1; pass < 15; ++pass) {
            // A square grown in the first pass is first visited in the second, so each later pass
            // needs a pair for every square in grown. With two squares that is 150 + 2 + 14 * 4 +
            // 34 = 242 draws.
            for (std::size_t square = 0; square < c.grown.size(); ++square) {
                draws.push_back(0);
                draws.push_back(1);
            }
        }
        finish_draws(draws);
        use_scripted_draws(draws);
        generate_battlefield();
        EXPECT_EQ(static_cast<int>(draws.size()), draws_made());
        expect_map(c.grown);
    }
}

// The total is what gives the cost away: a resting forest takes 150 + 15 + 34 = 199 draws, a
// growing one 229. In {0, 0, 1} the forest does choose to grow, but the odd last draw gives no
// step, so the map stays as it was.
TEST_F(Generate, DrawsCostPerSquareAndPass) {
    struct cost_case {
        const char* name;
        int code;
        std::vector<int> pass_draws; // the same in each of the 15 passes
    };
    const cost_case cases[] = {
        {"forest resting: one draw", terrain_forest, {1}},
        {"forest growing: three draws", terrain_forest, {0, 0, 1}},
        {"grasslands: two draws", terrain_grasslands, {0, 1}},
        {"plain: none", terrain_plain, {}},
    };
    for (const cost_case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_battle();
        std::vector<int> draws = seeds_with(6, 6, c.code);
        for (int pass = 0; pass < 15; ++pass) {
            draws.insert(draws.end(), c.pass_draws.begin(), c.pass_draws.end());
        }
        finish_draws(draws);
        use_scripted_draws(draws);
        generate_battlefield();
        EXPECT_EQ(static_cast<int>(draws.size()), draws_made());
        expect_map({{6, 6, c.code}});
    }
}

TEST_F(Generate, TheSquareBelowWinsOverTheSquareToTheRight) {
    // Forest at (6, 5) grows left into (5, 5); Grasslands at (5, 6), visited later, grows up
    // into (5, 5) too, and wins.
    std::vector<int> draws = {6, 5, 2, 5, 6, 1};
    draws.resize(seed_draws, 0);
    // Squares are visited row by row, so the forest in row 5 takes its three draws before the
    // Grasslands in row 6 takes its two. Swapped, the same numbers would mean other moves.
    draws.insert(draws.end(), {0, 0, 0, 1, 0}); // forest: grow, horizontal, -1; grass: up, -1
    // Afterwards nothing moves: forests rest, grasslands stay.
    for (int pass = 1; pass < 15; ++pass) {
        // Now (5, 5) is visited too, and before (6, 5), as it lies to its left in the same row.
        draws.insert(draws.end(), {0, 1, 1, 0, 1}); // (5,5) grass, (6,5) forest, (5,6) grass
    }
    finish_draws(draws);
    use_scripted_draws(draws);
    generate_battlefield();
    EXPECT_EQ(static_cast<int>(draws.size()), draws_made());
    expect_map({{6, 5, terrain_forest}, {5, 6, terrain_grasslands}, {5, 5, terrain_grasslands}});
}

TEST_F(Generate, RocksAndCastlesLandWhereTheirDrawsSay) {
    std::vector<int> draws(seed_draws, 0);
    // Draws are reduced to the board's size: 27 % 20 = 7 and 30 % 12 = 6. The 14 zeros after it
    // put the other seven rocks at (0, 0).
    draws.insert(draws.end(), {27, 30}); // rock at (7, 6)
    draws.resize(draws.size() + 14, 0);
    draws.insert(draws.end(), {10 + 11, 13}); // castle at column 4 + 21 % 11 = 14, row 1
    draws.insert(draws.end(), {6, 6});        // castle at (10, 6)
    draws.resize(draws.size() + 12, 0);
    // A home block starts at its draw modulo 10, so 17 gives row 7. Ten possible starts keep all
    // three rows within the twelve of the board.
    draws.insert(draws.end(), {5, 17}); // Dark home rows 5..7, Light home rows 7..9
    use_scripted_draws(draws);
    generate_battlefield();
    EXPECT_EQ(static_cast<int>(draws.size()), draws_made());
    EXPECT_EQ(terrain_rock, terrain_at(7, 6));
    EXPECT_EQ(terrain_rock, terrain_at(0, 0)) << "outside the Dark's home block this time";
    EXPECT_EQ(terrain_neutral_castle, terrain_at(14, 1));
    EXPECT_EQ(terrain_neutral_castle, terrain_at(10, 6));
    EXPECT_EQ(terrain_dark_castle, terrain_at(1, 6));
    EXPECT_EQ(terrain_light_castle, terrain_at(18, 8));
    // The Mages stand in the middle row of their blocks, 5 + 1 = 6 and 7 + 1 = 8, each on the
    // outermost column.
    EXPECT_EQ(3, board[0][6].unit_type);
    EXPECT_EQ(7, board[19][8].unit_type);
}

struct census {
    int units[2] = {0, 0};
    int rocks = 0;
    int neutral_castles = 0;
};

// Uses the real generator instead of a script, so it checks what must hold for any draws and not
// where things land.
TEST_F(Generate, InvariantsHoldForManySeeds) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        reseed(seed);
        // Takes away the armies of the seed before, which would otherwise be counted again or give
        // a false home row.
        clear_board();
        generate_battlefield();
        // The home rows, from where the Mages stand.
        int a = -1;
        int b = -1;
        for (int row = 0; row < board_rows; ++row) {
            if (board[0][row].unit_type == 3) {
                a = row - 1;
            }
            if (board[19][row].unit_type == 7) {
                b = row - 1;
            }
        }
        // A missing Mage leaves -1 and stops the test here, before the home blocks are worked out
        // from a wrong row.
        ASSERT_TRUE(a >= 0 && a <= 9);
        ASSERT_TRUE(b >= 0 && b <= 9);
        census count;
        for (int col = 0; col < board_cols; ++col) {
            for (int row = 0; row < board_rows; ++row) {
                int code = terrain_at(col, row);
                bool dark_home = col <= 2 && row >= a && row <= a + 2;
                bool light_home = col >= 17 && row >= b && row <= b + 2;
                if (dark_home || light_home) {
                    bool castle = (dark_home && col == 1 && row == a + 1) ||
                                  (light_home && col == 18 && row == b + 1);
                    EXPECT_EQ(castle ? (dark_home ? terrain_dark_castle : terrain_light_castle)
                                     : terrain_plain,
                              code);
                    EXPECT_EQ(castle ? no_unit : (dark_home ? side_dark : side_light),
                              side_at(col, row));
                } else {
                    // Water and the two home castles are absent from this list, so finding one
                    // outside the home blocks is a failure.
                    EXPECT_TRUE(code == terrain_plain || code == terrain_grasslands ||
                                code == terrain_forest || code == terrain_rock ||
                                code == terrain_neutral_castle)
                        << code << " at " << col << ", " << row;
                    EXPECT_FALSE(holds_unit(col, row));
                }
                if (code == terrain_neutral_castle) {
                    EXPECT_TRUE(col >= 4 && col <= 14) << col;
                    ++count.neutral_castles;
                }
                count.rocks += code == terrain_rock;
                if (holds_unit(col, row)) {
                    ++count.units[side_at(col, row)];
                    EXPECT_EQ(terrain_plain, code);
                }
            }
        }
        // Nine squares in a block less the castle leave eight units.
        EXPECT_EQ(8, count.units[0]);
        EXPECT_EQ(8, count.units[1]);
        // Eight are drawn, but two may share a square, and a castle or a home block may cover a
        // rock, so the number can be lower.
        EXPECT_LE(count.rocks, 8);
        EXPECT_LE(count.neutral_castles, 8);
        // Castles come after the rocks and keep to columns 4 to 14, clear of both home blocks, so
        // nothing laid later covers them and at least one is left even if all eight share a
        // square.
        EXPECT_GE(count.neutral_castles, 1);
    }
}

} // namespace
