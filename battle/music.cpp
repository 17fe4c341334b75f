#include "battle/music.h"

#include "battle/model.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "resources/catalogue.h"
#include "resources/sound.h"

Uint32 music_started = 0;
int music_mood = mood_balanced;

namespace {

// The tune follows a side only when it clearly dominates; exactly these shares change nothing.
constexpr double light_share_below = 0.3;
constexpr double dark_share_above = 0.7;

void start_mood_music(Mix_Music* tune, int mood) {
    play_tune(tune);
    music_mood = mood;
    music_started = current_ticks();
}

} // namespace

void update_battle_music() {
    if (current_ticks() < music_started + music_change_interval_ms) {
        return;
    }
    int dark = count_units_of(side_dark);
    int light = count_units_of(side_light);
    // An empty board has no share; the tune stays as it is.
    if (dark + light > 0) {
        double share = static_cast<double>(dark) / (dark + light);
        if (share < light_share_below && music_mood != mood_light) {
            start_mood_music(light_music, mood_light);
        } else if (share > dark_share_above && music_mood != mood_dark) {
            start_mood_music(dark_music, mood_dark);
        }
    }
    apply_volume();
}

void play_mood_music(int mood) {
    Mix_Music* tune = mood == mood_light  ? light_music
                      : mood == mood_dark ? dark_music
                                          : balanced_music;
    start_mood_music(tune, mood);
}

void start_battle_music() {
    start_mood_music(balanced_music, mood_balanced);
    change_volume(0);
}
