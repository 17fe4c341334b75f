// The turn loop's hooks: every installed table is told of each moment, in the order the tables
// were installed, whatever installs or removes one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/hooks.h"

namespace {

std::vector<std::string> told;

void first_begins(int phase) {
    told.push_back("first begins " + std::to_string(phase));
}
void first_turn() {
    told.push_back("first turn");
}
void first_ends() {
    told.push_back("first ends");
}
void second_begins(int phase) {
    told.push_back("second begins " + std::to_string(phase));
}
void second_action() {
    told.push_back("second action");
}
void second_victory() {
    told.push_back("second victory");
}
void second_ends() {
    told.push_back("second ends");
}
void third_turn() {
    told.push_back("third turn");
}

// Nothing for the action and the victory: an entry left out is skipped.
constexpr game_hooks first = {first_begins, first_turn, nullptr, nullptr, first_ends};
constexpr game_hooks second = {second_begins, nullptr, second_action, second_victory, second_ends};
constexpr game_hooks third = {nullptr, third_turn, nullptr, nullptr, nullptr};

void tell_every_moment() {
    tell_game_begins(1);
    tell_turn_starts();
    tell_action_taken();
    tell_victory_shows();
    tell_game_ends();
}

class Hooks : public ::testing::Test {
  protected:
    void SetUp() override { told.clear(); }
    void TearDown() override {
        for (const game_hooks* hooks : {&first, &second, &third}) {
            remove_game_hooks(hooks);
        }
    }
};

TEST_F(Hooks, EachMomentTellsEveryTableInTheOrderInstalled) {
    install_game_hooks(&first);
    install_game_hooks(&second);
    // A second install of a table already there neither moves it nor tells it twice.
    install_game_hooks(&first);
    tell_every_moment();
    const std::vector<std::string> expected = {
        "first begins 1", "second begins 1", "first turn",  "second action",
        "second victory", "first ends",      "second ends",
    };
    EXPECT_EQ(expected, told);
}

TEST_F(Hooks, ARemovedTableIsToldNothingAndTheOthersKeepTheirOrder) {
    install_game_hooks(&first);
    install_game_hooks(&second);
    install_game_hooks(&third);
    remove_game_hooks(&second);
    // Removing one that is not there changes nothing.
    remove_game_hooks(&second);
    tell_turn_starts();
    tell_game_ends();
    EXPECT_EQ((std::vector<std::string>{"first turn", "third turn", "first ends"}), told);
    // Installed again, it comes last.
    install_game_hooks(&second);
    told.clear();
    tell_game_begins(0);
    EXPECT_EQ((std::vector<std::string>{"first begins 0", "second begins 0"}), told);
}

TEST_F(Hooks, ATableBeyondTheLimitIsLeftOut) {
    static const game_hooks many[game_hooks_limit + 1] = {
        {nullptr, third_turn, nullptr, nullptr, nullptr},
        {nullptr, third_turn, nullptr, nullptr, nullptr},
        {nullptr, third_turn, nullptr, nullptr, nullptr},
        {nullptr, third_turn, nullptr, nullptr, nullptr},
        {nullptr, first_turn, nullptr, nullptr, nullptr},
    };
    for (const game_hooks& hooks : many) {
        install_game_hooks(&hooks);
    }
    tell_turn_starts();
    for (const game_hooks& hooks : many) {
        remove_game_hooks(&hooks);
    }
    EXPECT_EQ(std::vector<std::string>(game_hooks_limit, "third turn"), told);
}

TEST_F(Hooks, NoTableNoCall) {
    tell_every_moment();
    EXPECT_TRUE(told.empty());
}

} // namespace
