// A game's state as text: every part of a game comes back from its text, the generator included,
// and a text that is damaged, hostile or against the rules is refused with its reason.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <string>

#include "battle/game_text.h"
#include "battle/model.h"
#include "battle/music.h"
#include "flow/turn.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/random.h"
#include "support/harness.h"

namespace {

// The format's checksum (FNV-1a of everything before its line), so that a case can change a
// field and still pass the checksum, as a deliberate forgery would.
std::string signed_again(const std::string& text) {
    // The last "check " starts the old checksum line, so the cut keeps everything before it, the
    // newline included. A text without one is kept whole, since substr takes npos as "to the end".
    std::string body = text.substr(0, text.rfind("check "));
    std::uint32_t hash = 2166136261u;
    for (char c : body) {
        // The cast matters for bytes above 127: a signed char would be sign-extended and flip the
        // upper 24 bits of the hash as well.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // The line needs 16 bytes: six for "check ", eight hex digits padded with zeros, the newline
    // and the closing zero.
    char line[32];
    std::snprintf(line, sizeof line, "check %08" PRIx32 "\n", hash);
    return body + line;
}

// Changes the first match only. A miss is reported with EXPECT, because ASSERT cannot be used in a
// function that returns a value, and the text then comes back unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Searches column by column from the left, each column from row 0 down. The tests index the board
// with the result unchecked, so the side must still have a unit; {-1, -1} means it has none.
square first_unit_of(int side) {
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            if (side_at(col, row) == side) {
                return {col, row};
            }
        }
    }
    return {-1, -1};
}

// Something else in every part of the game, so that a restore must put each back.
void scramble_game() {
    // Rock everywhere makes a square that the restore forgot stand out, whatever terrain the game
    // had there.
    for (int col = 0; col < board_cols; ++col) {
        for (int row = 0; row < board_rows; ++row) {
            write_pixel(terrain_map, col, row, terrain_rock);
        }
    }
    clear_board();
    player_is_cpu[0] = player_is_cpu[1] = 1;
    current_player = side_light;
    turn_number = 77;
    units_to_move = 0;
    selection = {3, 3};
    cursor_col = cursor_row = 0;
    music_mood = mood_dark;
    // A restored game has no winner, so the round trip can only find no_side again if the restore
    // clears this.
    winner = side_dark;
    restore_random(99, 5);
}

class GameText : public ::testing::Test {
  protected:
    // The order counts: the players are chosen before the game is set up, and the units to move
    // are counted last, when the armies are on the board.
    void SetUp() override {
        start_headless_game(11);
        player_is_cpu[0] = 0;
        player_is_cpu[1] = 1;
        set_up_game();
        units_to_move = count_side_units();
    }
    void TearDown() override { stop_headless_game(); }
};

// Each case captures the game, encodes it, wrecks the live state, then decodes, restores and
// encodes again; equal texts mean that nothing in the text was lost. SetUp runs once for the whole
// test, so each case changes the game that the one before it restored.
TEST_F(GameText, EveryPartOfAGameComesBackFromItsText) {
    struct round_trip {
        const char* name;
        int phase;
        std::function<void()> change;
    };
    const round_trip cases[] = {
        {"a turn's start", phase_banner, [] {}},
        {"after a human action, a unit selected", phase_passes,
         [] {
             square unit = first_unit_of(side_dark);
             // The first unit gets 0 moves left and the one below it, if there is one, gets
             // move_over, so that both values have to pass through the text.
             board[unit.col][unit.row].moves_left = 0;
             selection = unit;
             square other = {unit.col, unit.row + 1};
             if (holds_unit(other.col, other.row)) {
                 board[other.col][other.row].moves_left = move_over;
             }
             --units_to_move;
             cursor_col = 4;
             cursor_row = 9;
             // A long run of draws puts the generator far from its seed, so a restore that brought
             // back the seed but not the position would fail on the next draws.
             for (int i = 0; i < 1234; ++i) {
                 draw_random();
             }
         }},
        {"the Light's turn with a reinforcement, the Dark's mood", phase_passes,
         [] {
             current_player = side_light;
             // The selection still holds the Dark unit of the case before. With the Light to move
             // that would be an enemy selected, which decoding refuses.
             clear_selection();
             turn_number = 7;
             music_mood = mood_dark;
             board[10][0] = new_unit(5);
             // The generated field may have a rock on this square, and a unit on rock is refused,
             // so the ground is set along with the unit.
             write_pixel(terrain_map, 10, 0, terrain_grasslands);
             // Counted again after the side has changed and the new unit stands, because the old
             // number belonged to the Dark's turn.
             units_to_move = count_side_units();
         }},
        {"every terrain, the Light's mood", phase_banner,
         [] {
             // The terrain code serves as the column too, so the bottom row shows one square of
             // each kind, side by side. The cell is emptied first, since a unit left on rock or
             // water would make the text unlawful.
             for (int code = terrain_plain; code <= terrain_light_castle; ++code) {
                 board[code][board_rows - 1] = empty_cell;
                 write_pixel(terrain_map, code, board_rows - 1, static_cast<Uint32>(code));
             }
             music_mood = mood_light;
             // Emptying the bottom row may have removed units of the side to move, and a count
             // larger than the side is refused.
             units_to_move = count_side_units();
         }},
    };
    for (const round_trip& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        game_state before = capture_game(c.phase);
        std::string text = encode_game(before);
        // Drawn after the capture, so these are the three numbers that follow the saved position.
        // Drawn earlier, they would be part of the saved count. A braced list is evaluated from
        // left to right, which keeps their order.
        int next_draws[3] = {draw_random(), draw_random(), draw_random()};

        scramble_game();
        game_state read{};
        std::string error;
        ASSERT_TRUE(decode_game(text, read, error)) << error << "\n" << text;
        // True says that the generator was taken up where the text left it; the test below shows
        // the false answer for a generator of another name.
        EXPECT_TRUE(restore_game(read));
        // The phase is handed in again because the capture takes it from its caller; with another
        // one the two texts would differ in that field alone.
        game_state after = capture_game(c.phase);
        EXPECT_EQ(text, encode_game(after));
        EXPECT_EQ(no_side, winner);
        EXPECT_EQ(before.cursor_col, cursor_col);
        EXPECT_EQ(before.draws, random_draws);
        // The generator goes on where it stood.
        for (int expected : next_draws) {
            EXPECT_EQ(expected, draw_random());
        }
        // The fields the rules fix come from the rules.
        for (int col = 0; col < board_cols; ++col) {
            for (int row = 0; row < board_rows; ++row) {
                const cell& unit = board[col][row];
                if (unit.unit_type != no_unit) {
                    // Attack, defence and range are compared with unit_table, not with the state
                    // before, so the table is what decides them after a restore.
                    ASSERT_EQ(unit_table[unit.unit_type].attack, unit.attack);
                    ASSERT_EQ(unit_table[unit.unit_type].defence, unit.defence);
                    ASSERT_EQ(unit_table[unit.unit_type].attack_range, unit.attack_range);
                }
            }
        }
    }
}

// The numbers of one generator mean nothing to another, so the restore returns false and leaves
// seed and draw count as reseed set them, while board, turn and the rest are still taken from the
// text.
TEST_F(GameText, AnotherGeneratorsGameKeepsItsBoardAndTakesAFreshSeed) {
    game_state state = capture_game(phase_banner);
    state.generator = "msvcrt-rand";
    // The name must differ from the running generator's on every platform, so the other one is
    // used where the first happens to be the right one.
    if (std::string(random_generator) == state.generator) {
        state.generator = "glibc-rand";
    }
    state.seed = 5;
    state.draws = 400;
    std::string text = encode_game(state);
    game_state read{};
    std::string error;
    ASSERT_TRUE(decode_game(text, read, error)) << error;
    scramble_game();
    reseed(4242);
    EXPECT_FALSE(restore_game(read));
    EXPECT_EQ(4242u, random_seed);
    EXPECT_EQ(0, random_draws);
    // With the three generator fields set to what is now live, the texts can be compared whole,
    // which shows that all the other fields were restored.
    read.generator = random_generator;
    read.seed = 4242;
    read.draws = 0;
    EXPECT_EQ(encode_game(read), encode_game(capture_game(phase_banner)));
}

TEST_F(GameText, DamagedHostileOrUnlawfulTextsAreRefusedWithTheirReason) {
    const std::string good = encode_game(capture_game(phase_passes));
    square dark = first_unit_of(side_dark);
    struct refusal {
        const char* name;
        std::function<std::string()> text;
        const char* reason;
    };
    // Changes the state before it is encoded, so the text is well formed and its checksum right,
    // and the broken rule is left as the reason to refuse it.
    auto forged = [](std::function<void(game_state&)> change) {
        game_state state = capture_game(phase_passes);
        change(state);
        return encode_game(state);
    };
    // Cases that pass through signed_again have a matching checksum and so reach the check of the
    // field itself; "a byte changed" and the two cut texts are left unsigned and stop at the
    // checksum. The lambdas run later, in the loop.
    const refusal cases[] = {
        {"empty", [] { return std::string(); }, "the file is empty"},
        {"not a game", [] { return std::string("hello\n"); }, "this is not a saved game"},
        {"another version",
         [&] { return signed_again(replaced(good, "corvanth-game 1", "corvanth-game 2")); },
         "another version"},
        {"a byte changed", [&] { return replaced(good, "turn 1\n", "turn 2\n"); }, "checksum"},
        {"cut short", [&] { return good.substr(0, good.size() / 2); }, "checksum"},
        {"no line end at the end", [&] { return good.substr(0, good.size() - 1); }, "checksum"},
        {"larger than any game", [&] { return good + std::string(100000, 'x'); }, "too large"},
        {"a turn out of range",
         [&] { return signed_again(replaced(good, "turn 1\n", "turn 0\n")); },
         "\"turn\" is out of range"},
        {"a huge number",
         [&] { return signed_again(replaced(good, "turn 1\n", "turn 99999999999999999999\n")); },
         "\"turn\" is out of range"},
        {"a side that is none",
         [&] { return signed_again(replaced(good, "side 0\n", "side 2\n")); },
         "\"side\" is out of range"},
        {"a draw count past any run",
         [&] { return signed_again(replaced(good, "draws ", "draws 99999999")); },
         "\"draws\" is out of range"},
        {"a negative seed", [&] { return signed_again(replaced(good, "seed ", "seed -")); },
         "\"seed\" is out of range"},
        {"a mood that is none", [&] { return signed_again(replaced(good, "mood 0", "mood 2")); },
         "\"mood\" is out of range"},
        {"junk after a number",
         [&] { return signed_again(replaced(good, "turn 1\n", "turn 1x\n")); },
         "\"turn\" is out of range"},
        {"a field missing", [&] { return signed_again(replaced(good, "phase 1\n", "")); },
         "\"phase\" is missing"},
        {"a format string as the generator",
         [&] { return signed_again(replaced(good, "generator glibc-rand", "generator %s%n%s")); },
         "\"generator\" is missing"},
        {"a line of the board too long",
         [&] {
             return signed_again(replaced(good, "units\n", "units\n" + std::string(3000, '.')));
         },
         "not 20 squares wide"},
        {"an unknown terrain letter",
         [&] {
             // "terrain\n" is eight characters long, so this is the first letter of the first
             // terrain row.
             std::string text = good;
             text[text.find("terrain\n") + 8] = 'X';
             return signed_again(text);
         },
         "unknown letter"},
        {"more than a game",
         [&] { return signed_again(replaced(good, "check ", "extra\ncheck ")); },
         "more than a game"},
        {"a unit on rock",
         [&] {
             return forged([&](game_state& s) { s.terrain[dark.col][dark.row] = terrain_rock; });
         },
         "where no unit can"},
        {"a unit on water",
         [&] {
             return forged([&](game_state& s) { s.terrain[dark.col][dark.row] = terrain_water; });
         },
         "where no unit can"},
        {"a unit with more moves than its type",
         [&] { return forged([&](game_state& s) { s.moves_left[dark.col][dark.row] = 3; }); },
         "moves its type does not have"},
        {"a side with no units",
         [&] {
             return forged([](game_state& s) {
                 for (auto& column : s.unit_type) {
                     for (int& type : column) {
                         // Types 4 and up are the Light's, so this takes its whole army away and
                         // leaves the Dark's alone.
                         type = type >= 4 ? no_unit : type;
                     }
                 }
                 for (int col = 0; col < board_cols; ++col) {
                     for (int row = 0; row < board_rows; ++row) {
                         if (s.unit_type[col][row] == no_unit) {
                             // An empty square carries moves_empty, so the squares just emptied
                             // need it too; the state is then consistent except for the missing
                             // army.
                             s.moves_left[col][row] = moves_empty;
                         }
                     }
                 }
             });
         },
         "a side has no units"},
        {"more units to move than the side has",
         [&] { return forged([](game_state& s) { s.units_to_move = 200; }); },
         "more units to move"},
        {"an enemy selected",
         [&] { return forged([](game_state& s) { s.selection = first_unit_of(side_light); }); },
         "the selection is no unit"},
        {"an empty square selected",
         [&] { return forged([](game_state& s) {
                   s.selection = {19, 0};
               }); },
         "the selection is no unit"},
    };
    // The last case selects this corner. If the Light's home block lay in the top rows, a unit
    // would stand here and the case would test an enemy selected instead.
    ASSERT_EQ(-1, board[19][0].unit_type) << "the fixture's corner is empty";
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        game_state state{};
        std::string error;
        EXPECT_FALSE(decode_game(c.text(), state, error));
        // The reason may stand anywhere in the message, so the words around it are free to change.
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
    }
}

} // namespace
