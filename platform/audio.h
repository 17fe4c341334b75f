// The mixer: the sound device, loading chunks and tunes, playing them and their volumes.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

// The mixer: 11025 Hz, signed 16-bit little-endian, stereo, 128-sample chunks.
constexpr int audio_rate = 11025;
constexpr Uint16 audio_format = AUDIO_S16LSB;
constexpr int audio_channels = 2;
#if defined(__EMSCRIPTEN__)
// The browser's sound runs in buffers of 256 to 16384 frames at its own rate, filled between the
// game's frames on the page's one thread: 1024, some 20 ms.
constexpr int audio_chunk_size = 1024;
#else
constexpr int audio_chunk_size = 128;
#endif

// Opens the sound device with the settings above; false when it cannot (sdl_error() says why).
bool open_mixer();
void close_mixer();

// Null when the file cannot be loaded.
Mix_Chunk* read_chunk(const char* path);
Mix_Music* read_tune(const char* path);
void free_chunk(Mix_Chunk* chunk);
void free_tune(Mix_Music* tune);

// Plays a chunk once on a free channel; returns the channel, or -1 when none was free.
int play_chunk(Mix_Chunk* chunk);
void set_channel_volume(int channel, int volume);
// Every channel and the music at once.
void set_mixer_volume(int volume);
// Plays a tune looped for ever from its beginning; false when it cannot.
bool play_tune(Mix_Music* tune);
void halt_tune();
