// Colours, rectangles, pixels and region copies on real SDL surfaces (dummy video driver).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "platform/draw.h"
#include "tests/support/harness.h"

namespace {

class Draw : public ::testing::Test {
  protected:
    void SetUp() override {
        use_headless_drivers();
        ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
        screen_surface = SDL_SetVideoMode(320, 240, 16, 0);
        ASSERT_NE(nullptr, screen_surface);
        // Both globals name the same surface, so code that draws to either one can be checked by
        // reading the screen.
        back_buffer = screen_surface;
        clear_surface(screen_surface, 0);
    }
    void TearDown() override {
        // SDL_Quit releases the screen surface, so the globals are cleared first and no later test
        // finds a dangling pointer.
        back_buffer = nullptr;
        screen_surface = nullptr;
        SDL_Quit();
    }

    // Expected colours go through the screen's own format, so they lose the same low bits as the
    // colours under test.
    Uint32 map(Uint8 r, Uint8 g, Uint8 b) const {
        return SDL_MapRGB(screen_surface->format, r, g, b);
    }

    // Positions on the screen whose pixel differs from background.
    std::vector<std::pair<int, int>> changed(Uint32 background) const {
        // The whole screen is scanned, so a stray pixel far from the drawn shape is found too.
        std::vector<std::pair<int, int>> found;
        for (int y = 0; y < screen_surface->h; ++y) {
            for (int x = 0; x < screen_surface->w; ++x) {
                if (read_pixel(screen_surface, x, y) != background) {
                    found.emplace_back(x, y);
                }
            }
        }
        return found;
    }
};

struct colour_case {
    int code;
    rgb_colour rgb;
};

TEST_F(Draw, ColourCodesGiveTheFixedColoursAndRedForAnyOther) {
    // Codes 5, 7, 14, 17 and -1 stand for the unknown ones on both sides of and between the known
    // codes.
    const colour_case cases[] = {
        {0, {0, 0, 0}},       {1, {86, 87, 194}},    {2, {170, 170, 255}}, {3, {255, 255, 255}},
        {4, {174, 105, 174}}, {15, {255, 255, 255}}, {16, {0, 0, 0}},      {5, {255, 0, 0}},
        {7, {255, 0, 0}},     {14, {255, 0, 0}},     {17, {255, 0, 0}},    {-1, {255, 0, 0}},
    };
    for (const colour_case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(map(c.rgb.r, c.rgb.g, c.rgb.b), colour_from_code(c.code));
        // The unmapped colour is checked as well, because two different colours can share one
        // 16-bit value and the comparison above would not tell them apart.
        rgb_colour got = rgb_of_code(c.code);
        EXPECT_EQ(c.rgb.r, got.r);
        EXPECT_EQ(c.rgb.g, got.g);
        EXPECT_EQ(c.rgb.b, got.b);
    }
}

TEST_F(Draw, CodeFromColourKnowsTheFirstFiveColoursOnly) {
    for (int code = 1; code <= 4; ++code) {
        EXPECT_EQ(code, code_from_colour(colour_from_code(code))) << code;
    }
    // 0 is the answer both for black and for a colour without a code, such as red, so a caller
    // can't tell the two apart.
    EXPECT_EQ(0, code_from_colour(map(0, 0, 0)));
    EXPECT_EQ(0, code_from_colour(map(255, 0, 0)));
    // White of code 15 is the same value as code 3's.
    EXPECT_EQ(3, code_from_colour(colour_from_code(15)));
}

TEST_F(Draw, RgbFromColourSplitsWithTheScreenFormat) {
    Uint8 r = 0, g = 0, b = 0;
    rgb_from_colour(colour_from_code(3), &r, &g, &b);
    EXPECT_EQ(255, r);
    EXPECT_EQ(255, g);
    EXPECT_EQ(255, b);
    rgb_from_colour(0, &r, &g, &b);
    // The variables still hold 255 from the call before, so a zero sum shows that all three were
    // written.
    EXPECT_EQ(0, r + g + b);
}

TEST_F(Draw, OutlineSetsExactlyTheBorderPixels) {
    Uint32 white = colour_from_code(3);
    outline_rect(screen_surface, 80, 80, 240, 160, white);
    auto set = changed(0);
    // Corners are inclusive: x from 80 to 240 is 161 pixels for the top and the bottom, and y from
    // 81 to 159 leaves 79 for each side, 480 in all with no corner counted twice.
    EXPECT_EQ(2u * 161 + 2u * 79, set.size());
    for (auto [x, y] : set) {
        bool on_border = x == 80 || x == 240 || y == 80 || y == 160;
        bool inside_box = x >= 80 && x <= 240 && y >= 80 && y <= 160;
        EXPECT_TRUE(on_border && inside_box) << x << "," << y;
        EXPECT_EQ(white, read_pixel(screen_surface, x, y));
    }
    for (auto [x, y] : {std::pair{80, 80}, {240, 80}, {80, 160}, {240, 160}}) {
        EXPECT_EQ(white, read_pixel(screen_surface, x, y)) << "corner " << x << "," << y;
    }
}

struct rect_case {
    const char* name;
    bool outline;
    int x1, y1, x2, y2;
    std::size_t pixels;
};

TEST_F(Draw, DegenerateRectanglesCoverTheirInclusiveCorners) {
    // Both ends count, so y from 20 to 29 is 10 pixels and the fill from (0, 0) to (3, 2) is 4 * 3
    // = 12. In the flat outlines opposite edges fall on the same pixels, which count once.
    const rect_case cases[] = {
        {"vertical outline", true, 10, 20, 10, 29, 10},
        {"horizontal outline", true, 10, 20, 29, 20, 20},
        {"single pixel fill", false, 7, 9, 7, 9, 1},
        {"fill", false, 0, 0, 3, 2, 12},
    };
    for (const rect_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pixels of the case before would otherwise be counted in this one.
        clear_surface(screen_surface, 0);
        Uint32 blue = colour_from_code(1);
        if (c.outline) {
            outline_rect(screen_surface, c.x1, c.y1, c.x2, c.y2, blue);
        } else {
            fill_rect(screen_surface, c.x1, c.y1, c.x2, c.y2, blue);
        }
        auto set = changed(0);
        EXPECT_EQ(c.pixels, set.size());
        for (auto [x, y] : set) {
            EXPECT_TRUE(x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2) << x << "," << y;
        }
    }
}

TEST_F(Draw, PixelAccessOutsideTheSurfaceIsRefused) {
    SDL_Surface* map_surface = SDL_CreateRGBSurface(0, 20, 12, 16, 0, 0, 0, 0);
    ASSERT_NE(nullptr, map_surface);
    clear_surface(map_surface, 9);
    // The last valid pixel, so a bound that is one too strict fails here.
    write_pixel(map_surface, 19, 11, 13);
    EXPECT_EQ(13u, read_pixel(map_surface, 19, 11));
    EXPECT_EQ(9u, read_pixel(map_surface, 0, 0));
    // One step past each edge, then a corner well outside. Without a check, (20, 0) would land on
    // (0, 1) when rows have no padding, so a bad write would show up in the scan below.
    const std::pair<int, int> outside[] = {{20, 0}, {0, 12}, {-1, 0}, {0, -1}, {-5, -5}};
    for (auto [x, y] : outside) {
        EXPECT_EQ(pixel_outside, read_pixel(map_surface, x, y)) << x << "," << y;
        write_pixel(map_surface, x, y, 14);
    }
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(x == 19 && y == 11 ? 13u : 9u, read_pixel(map_surface, x, y));
        }
    }
    SDL_FreeSurface(map_surface);
}

struct depth_case {
    int bits;
    Uint32 value;
    std::vector<Uint8> bytes;
};

TEST_F(Draw, PixelsOfEveryDepthRoundTrip) {
    const bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
    const depth_case cases[] = {
        {8, 0xAB, {0xAB}},
        {16, 0xBEEF, little ? std::vector<Uint8>{0xEF, 0xBE} : std::vector<Uint8>{0xBE, 0xEF}},
        // Three bytes go lowest first whatever the machine's byte order.
        {24, 0x123456, {0x56, 0x34, 0x12}},
        {32, 0x89ABCDEF,
         little ? std::vector<Uint8>{0xEF, 0xCD, 0xAB, 0x89}
                : std::vector<Uint8>{0x89, 0xAB, 0xCD, 0xEF}},
    };
    for (const depth_case& c : cases) {
        SCOPED_TRACE(c.bits);
        SDL_Surface* s = SDL_CreateRGBSurface(0, 4, 3, c.bits, 0, 0, 0, 0);
        ASSERT_NE(nullptr, s);
        // The byte offsets below are worked out from the requested depth, so the surface must
        // really have it.
        ASSERT_EQ(c.bits / 8, s->format->BytesPerPixel);
        // Starts from zero so that a write which spills into a neighbouring pixel can be seen.
        std::memset(s->pixels, 0, s->pitch * s->h);
        write_pixel(s, 2, 1, c.value);
        // Pixel (2, 1) is one pitch down and two pixels in, at byte 6 of its row for 24 bits. With
        // a width of 4 it has a neighbour on each side, so the bytes before and after can be read.
        const Uint8* p = static_cast<const Uint8*>(s->pixels) + s->pitch + 2 * (c.bits / 8);
        EXPECT_EQ(c.bytes, std::vector<Uint8>(p, p + c.bytes.size()));
        EXPECT_EQ(0, p[-1]) << "the pixel before is untouched";
        EXPECT_EQ(0, p[c.bytes.size()]) << "the pixel after is untouched";
        EXPECT_EQ(c.value, read_pixel(s, 2, 1));
        SDL_FreeSurface(s);
    }
}

TEST_F(Draw, CopySkipsKeyedPixelsAndClipsAtTheEdge) {
    SDL_Surface* source = SDL_CreateRGBSurface(0, 16, 16, 16, 0, 0, 0, 0);
    ASSERT_NE(nullptr, source);
    // The values are mapped for the screen and written straight into the source, which relies on
    // both having the same 16-bit layout.
    Uint32 key = colour_from_code(4);
    Uint32 blue = colour_from_code(1);
    clear_surface(source, blue);
    // Columns 0 to 7 are key and 8 to 15 blue. Copied to x = 100, the white must show through from
    // 100 to 107, blue covers 108 to 115, and 116 is past the copy.
    fill_rect(source, 0, 0, 7, 15, key);
    SDL_SetColorKey(source, SDL_SRCCOLORKEY, key);
    Uint32 white = colour_from_code(3);
    clear_surface(screen_surface, white);

    copy_region(source, screen_surface, 0, 0, 100, 50, 16, 16);
    EXPECT_EQ(white, read_pixel(screen_surface, 100, 50));
    EXPECT_EQ(white, read_pixel(screen_surface, 107, 65));
    EXPECT_EQ(blue, read_pixel(screen_surface, 108, 50));
    EXPECT_EQ(blue, read_pixel(screen_surface, 115, 65));
    EXPECT_EQ(white, read_pixel(screen_surface, 116, 50));

    // Hanging over the right edge: the part that fits is drawn.
    copy_region(source, screen_surface, 8, 0, 312, 0, 8, 16);
    for (int x = 312; x < 320; ++x) {
        EXPECT_EQ(blue, read_pixel(screen_surface, x, 15)) << x;
    }
    // The other argument order copies the same way.
    copy_region_to(screen_surface, source, 8, 0, 8, 4, 0, 200);
    // An 8 by 4 piece at (0, 200) ends at (7, 203); the two white checks are one pixel past its
    // right and bottom edges.
    EXPECT_EQ(blue, read_pixel(screen_surface, 0, 200));
    EXPECT_EQ(blue, read_pixel(screen_surface, 7, 203));
    EXPECT_EQ(white, read_pixel(screen_surface, 8, 200));
    EXPECT_EQ(white, read_pixel(screen_surface, 0, 204));
    SDL_FreeSurface(source);
}

TEST_F(Draw, TilesLieInColumnsOfFour) {
    // A sheet of 16 tiles, each filled with its own number as the pixel value.
    SDL_Surface* sheet = SDL_CreateRGBSurface(0, 64, 64, 16, 0, 0, 0, 0);
    ASSERT_NE(nullptr, sheet);
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            int n = column * 4 + row;
            // The values start at 100 so that tile 0 still differs from the screen, which is
            // cleared to 0.
            fill_rect(sheet, column * 16, row * 16, column * 16 + 15, row * 16 + 15, 100 + n);
        }
    }
    // Tile 6, for instance, is in column 6 / 4 = 1 and row 6 % 4 = 2, at (16, 32). Tiles 6 and 3
    // would come out elsewhere if rows and columns were swapped.
    const std::pair<int, std::pair<int, int>> corners[] = {
        {0, {0, 0}}, {5, {16, 16}}, {15, {48, 48}}, {6, {16, 32}}, {3, {0, 48}}};
    for (auto [n, at] : corners) {
        EXPECT_EQ(at.first, tile_sheet_x(n)) << n;
        EXPECT_EQ(at.second, tile_sheet_y(n)) << n;
        clear_surface(screen_surface, 0);
        copy_region(sheet, screen_surface, tile_sheet_x(n), tile_sheet_y(n), 32, 32, tile_size,
                    tile_size);
        EXPECT_EQ(static_cast<Uint32>(100 + n), read_pixel(screen_surface, 32, 32)) << n;
        EXPECT_EQ(static_cast<Uint32>(100 + n), read_pixel(screen_surface, 47, 47)) << n;
        // The tile covers 32 to 47 both ways, so (48, 48) shows that the copy stopped after one
        // tile.
        EXPECT_EQ(0u, read_pixel(screen_surface, 48, 48)) << n;
    }
    SDL_FreeSurface(sheet);
}

} // namespace
