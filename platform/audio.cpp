/*
 * Wraps SDL_mixer; open_mixer must succeed before chunks are loaded, because the library converts
 * them to the opened device's format.
 */
#include "platform/audio.h"

bool open_mixer() {
    return Mix_OpenAudio(audio_rate, audio_format, audio_channels, audio_chunk_size) == 0;
}

void close_mixer() {
    Mix_CloseAudio();
}

Mix_Chunk* read_chunk(const char* path) {
    // The 1 has the mixer close the file stream itself, so none is left to release.
    return Mix_LoadWAV_RW(SDL_RWFromFile(path, "rb"), 1);
}

Mix_Music* read_tune(const char* path) {
    return Mix_LoadMUS(path);
}

void free_chunk(Mix_Chunk* chunk) {
    Mix_FreeChunk(chunk);
}

void free_tune(Mix_Music* tune) {
    Mix_FreeMusic(tune);
}

int play_chunk(Mix_Chunk* chunk) {
    // No repeats (0) and no time limit (the last -1).
    return Mix_PlayChannelTimed(-1, chunk, 0, -1);
}

void set_channel_volume(int channel, int volume) {
    Mix_Volume(channel, volume);
}

void set_mixer_volume(int volume) {
    Mix_Volume(-1, volume);
    Mix_VolumeMusic(volume);
}

bool play_tune(Mix_Music* tune) {
    return Mix_PlayMusic(tune, -1) != -1;
}

void halt_tune() {
    Mix_HaltMusic();
}
