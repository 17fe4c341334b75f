// The volume, sound effects on their channels, and the choice of battle music on the virtual
// clock.
#include <gtest/gtest.h>

#include <SDL_mixer.h>
#include <vector>

#include "battle/music.h"
#include "resources/sound.h"
#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "battle/model.h"
#include "platform/input.h"
#include "tests/support/harness.h"

namespace {

// The mixer alone, for the volume and the channels.
class Volume : public ::testing::Test {
  protected:
    void SetUp() override {
        use_headless_drivers();
        ASSERT_EQ(0, SDL_Init(SDL_INIT_AUDIO));
        ASSERT_EQ(0, Mix_OpenAudio(11025, AUDIO_S16LSB, 2, 128));
        sound_volume = volume_start;
        // A second of silence keeps a channel busy for the whole test.
        silence.assign(11025 * 4, 0);
        chunk = Mix_QuickLoad_RAW(silence.data(), static_cast<Uint32>(silence.size()));
        ASSERT_NE(nullptr, chunk);
    }
    void TearDown() override {
        Mix_HaltChannel(-1);
        Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        SDL_Quit();
        sound_volume = volume_start;
    }

    static void expect_everywhere(int volume) {
        for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel) {
            EXPECT_EQ(volume, Mix_Volume(channel, -1)) << "channel " << channel;
        }
        EXPECT_EQ(volume, Mix_VolumeMusic(-1));
    }

    std::vector<Uint8> silence;
    Mix_Chunk* chunk = nullptr;
};

TEST_F(Volume, StepsAreClampedAndAppliedToEveryChannelAndTheMusic) {
    for (int step = 1; step <= 8; ++step) {
        change_volume(volume_step);
        EXPECT_EQ(64 + 8 * step, sound_volume);
        expect_everywhere(64 + 8 * step);
    }
    // At the top a further step changes nothing, but the value is applied again all the same.
    Mix_Volume(-1, 3);
    Mix_VolumeMusic(3);
    change_volume(volume_step);
    EXPECT_EQ(128, sound_volume);
    expect_everywhere(128);

    for (int step = 1; step <= 16; ++step) {
        change_volume(-volume_step);
    }
    EXPECT_EQ(0, sound_volume);
    change_volume(-volume_step);
    EXPECT_EQ(0, sound_volume);
    expect_everywhere(0);

    // A step of 0 applies the current volume without changing it.
    sound_volume = 40;
    Mix_Volume(-1, 3);
    change_volume(0);
    EXPECT_EQ(40, sound_volume);
    expect_everywhere(40);
}

TEST_F(Volume, ASoundPlaysAtTheCurrentVolumeAndTouchesOnlyItsChannel) {
    // Channels last used at another volume.
    Mix_Volume(-1, 5);
    sound_volume = 96;
    int channel = play_sound(chunk);
    ASSERT_NE(-1, channel);
    EXPECT_EQ(1, Mix_Playing(channel));
    EXPECT_EQ(96, Mix_Volume(channel, -1));
    for (int other = 0; other < Mix_AllocateChannels(-1); ++other) {
        if (other != channel) {
            EXPECT_EQ(5, Mix_Volume(other, -1)) << "channel " << other;
        }
    }
    int second = play_sound(chunk);
    EXPECT_NE(-1, second);
    EXPECT_NE(channel, second) << "two sounds sound together on two channels";
}

TEST_F(Volume, WhenEveryChannelIsBusyTheSoundIsLost) {
    Mix_AllocateChannels(2);
    ASSERT_NE(-1, play_sound(chunk));
    ASSERT_NE(-1, play_sound(chunk));
    Mix_Volume(-1, 7);
    sound_volume = 100;
    EXPECT_EQ(-1, play_sound(chunk));
    EXPECT_EQ(7, Mix_Volume(0, -1)) << "no channel's volume was set";
    EXPECT_EQ(7, Mix_Volume(1, -1));
    Mix_AllocateChannels(MIX_CHANNELS);
}

// The whole game on the virtual clock, for the tunes.
class BattleMusic : public ::testing::Test {
  protected:
    void SetUp() override {
        start_headless_game(1);
        ASSERT_NE(nullptr, balanced_music);
        place_units(8, 8);
    }
    void TearDown() override {
        place_units(0, 0);
        stop_headless_game();
    }

    // Dark units from the left of the top row, light units from the right of the bottom row.
    static void place_units(int dark, int light) {
        for (auto& column : board) {
            for (cell& c : column) {
                c.unit_type = no_unit;
            }
        }
        for (int n = 0; n < dark; ++n) {
            board[n][0].unit_type = n % 4;
        }
        for (int n = 0; n < light; ++n) {
            board[board_cols - 1 - n][board_rows - 1].unit_type = 4 + n % 4;
        }
    }
};

struct music_step {
    const char* what;
    int dark, light;
    Uint32 later_ms; // since the previous step
    int mood;
    bool restarted;
};

TEST_F(BattleMusic, TheTuneFollowsAClearlyDominantSideAtMostEveryThirtySeconds) {
    virtual_now = 5000;
    start_battle_music();
    EXPECT_EQ(mood_balanced, music_mood);
    EXPECT_EQ(5001u, music_started);
    EXPECT_EQ(1, Mix_PlayingMusic());

    const music_step steps[] = {
        {"the first 30 seconds keep the balanced music", 1, 9, 29000, mood_balanced, false},
        {"a share of exactly 0.3 changes nothing", 3, 7, 2000, mood_balanced, false},
        {"a share of exactly 0.7 changes nothing", 7, 3, 0, mood_balanced, false},
        {"below 0.3 the light music starts", 2, 7, 0, mood_light, true},
        {"a share back in the middle keeps it", 5, 5, 1000, mood_light, false},
        {"above 0.7 within 30 seconds of its start keeps it", 9, 1, 10000, mood_light, false},
        {"it is not started again while it plays", 0, 5, 30000, mood_light, false},
        {"above 0.7 thirty seconds after its start, the dark music", 8, 2, 0, mood_dark, true},
        {"an empty board changes nothing", 0, 0, 60000, mood_dark, false},
        {"and back to light", 1, 8, 0, mood_light, true},
    };
    for (const music_step& step : steps) {
        SCOPED_TRACE(step.what);
        place_units(step.dark, step.light);
        virtual_now += step.later_ms;
        Uint32 started_before = music_started;
        Uint32 now_before = virtual_now;
        update_battle_music();
        EXPECT_EQ(step.mood, music_mood);
        if (step.restarted) {
            EXPECT_GT(music_started, now_before);
        } else {
            EXPECT_EQ(started_before, music_started);
        }
        EXPECT_EQ(1, Mix_PlayingMusic());
    }
}

TEST_F(BattleMusic, ThirtySecondsCountInUnsignedTime) {
    // A tune started just before the tick counter wraps is not replaced after the wrap until
    // its start plus 30 seconds, taken in unsigned arithmetic, has passed.
    virtual_now = 0xFFFFFFFFu - 1000;
    start_battle_music();
    place_units(1, 9);
    virtual_now = 10000;
    update_battle_music();
    EXPECT_EQ(mood_balanced, music_mood);
    virtual_now = 29000;
    update_battle_music();
    EXPECT_EQ(mood_light, music_mood);
}

TEST_F(BattleMusic, TheVolumeIsAppliedAgainAtEveryBannerOnceThirtySecondsHavePassed) {
    start_battle_music();
    sound_volume = 80;
    Mix_VolumeMusic(3);
    update_battle_music();
    EXPECT_EQ(3, Mix_VolumeMusic(-1)) << "within 30 seconds nothing at all happens";
    virtual_now += music_change_interval_ms;
    update_battle_music();
    EXPECT_EQ(80, Mix_VolumeMusic(-1));
}

} // namespace
