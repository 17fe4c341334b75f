#include "resources/sound.h"

#include "platform/audio.h"

int sound_volume = volume_start;

void apply_volume() {
    if (sound_volume < volume_min) {
        sound_volume = volume_min;
    }
    if (sound_volume > volume_max) {
        sound_volume = volume_max;
    }
    set_mixer_volume(sound_volume);
}

int play_sound(Mix_Chunk* sound) {
    int channel = play_chunk(sound);
    // Setting the volume of channel -1 would set every channel, so only a channel that plays is
    // touched.
    if (channel != -1) {
        set_channel_volume(channel, sound_volume);
    }
    return channel;
}

void change_volume(int step) {
    sound_volume += step;
    apply_volume();
}
