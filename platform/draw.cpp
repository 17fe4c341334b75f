#include "platform/draw.h"
SDL_Surface* back_buffer = nullptr;
SDL_Surface* tile_sheet = nullptr;
rgb_colour rgb_of_code(int) { return {255, 0, 0}; }
Uint32 colour_from_code(int) { return 0; }
int code_from_colour(Uint32) { return 0; }
void rgb_from_colour(Uint32, Uint8*, Uint8*, Uint8*) {}
int clear_surface(SDL_Surface*, Uint32) { return 0; }
void free_surface(SDL_Surface*) {}
Uint32 read_pixel(SDL_Surface*, int, int) { return pixel_outside; }
void write_pixel(SDL_Surface*, int, int, Uint32) {}
void outline_rect(SDL_Surface*, int, int, int, int, Uint32) {}
void fill_rect(SDL_Surface*, int, int, int, int, Uint32) {}
void copy_region(SDL_Surface*, SDL_Surface*, int, int, int, int, int, int) {}
void copy_region_to(SDL_Surface*, SDL_Surface*, int, int, int, int, int, int) {}
void present_frame() {}
