// Text in the game font: placement, centring, the box behind it, and the formatted forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/audio.h"
#include "resources/catalogue.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "tests/support/harness.h"

namespace {

// Draws text on a headless 320 by 240 screen and judges the result by its pixels. The fixture
// opens the display, then the font at size 10, and blanks the screen; a test then draws and scans
// for one colour, getting back the rectangle those pixels span and their number. Expected edges
// come from measuring the same text with the font that is open at that moment, so measuring must
// follow any change of font. The last tests compare whole screens, swap the font between draws,
// and use a wider surface of their own.
struct bounds {
    // The start values lose to the first pixel found: any x is below 1 << 30 and above -1. If
    // nothing matches they stay as they are, with count 0.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
};

class Text : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL picks its video driver inside SDL_Init, so the choice has to be made before that
        // call.
        use_headless_drivers();
        ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
        screen_surface = SDL_SetVideoMode(320, 240, 16, 0);
        ASSERT_NE(nullptr, screen_surface);
        ASSERT_EQ(0, TTF_Init());
        reopen_font(10);
        ASSERT_NE(nullptr, game_font);
        clear_surface(screen_surface, 0);
    }

    // Closes the game font and opens it again at the given size.
    static void reopen_font(int size) {
        // KeptRenderingsDrawWhatAFreshRenderingDraws counts on this close and reopen to make the
        // next draw a first rendering, even at an unchanged size.
        close_game_font();
        std::string font = std::string(CORVANTH_SOURCE_DIR) + "/Data/arcadepi.ttf";
        game_font = TTF_OpenFont(font.c_str(), size);
        EXPECT_NE(nullptr, game_font) << font;
    }

    static std::vector<Uint32> screen_pixels() {
        // Row by row, so pixel (x, y) has index y * w + x and two snapshots of the screen can be
        // compared index by index.
        std::vector<Uint32> pixels;
        for (int y = 0; y < screen_surface->h; ++y) {
            for (int x = 0; x < screen_surface->w; ++x) {
                pixels.push_back(read_pixel(screen_surface, x, y));
            }
        }
        return pixels;
    }
    void TearDown() override {
        // The font must be closed while SDL_ttf is still running. The screen surface belongs to
        // SDL, which releases it in SDL_Quit, so the pointer is cleared and not freed.
        close_game_font();
        TTF_Quit();
        screen_surface = nullptr;
        SDL_Quit();
    }

    static int width_of(const std::string& text) {
        int w = 0, h = 0;
        TTF_SizeText(game_font, text.c_str(), &w, &h);
        return w;
    }

    // Where pixels of the given value lie on the surface.
    static bounds find(SDL_Surface* surface, Uint32 value) {
        // Right and bottom are the last matching column and row, not one past them, so a box of
        // width w at x ends at x + w - 1.
        bounds b;
        for (int y = 0; y < surface->h; ++y) {
            for (int x = 0; x < surface->w; ++x) {
                if (read_pixel(surface, x, y) == value) {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                    ++b.count;
                }
            }
        }
        return b;
    }

    // A text of the given rendered width, made of the font's own glyphs.
    static std::string text_of_width(int wanted) {
        // Tries each pair of glyphs in alternation, "A", "AB", "ABA" and so on up to 20 glyphs,
        // and returns the first text that measures exactly the wanted width. An empty string means
        // no pair fits.
        const std::string glyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.!:- ";
        for (char a : glyphs) {
            for (char b : glyphs) {
                std::string text;
                for (int n = 0; n < 20; ++n) {
                    text.push_back(n % 2 == 0 ? a : b);
                    int w = width_of(text);
                    // A text may not begin or end with a space. With a space as the second glyph,
                    // just the odd lengths can match.
                    if (w == wanted && text.back() != ' ' && text.front() != ' ') {
                        return text;
                    }
                    if (w > wanted) {
                        break;
                    }
                }
            }
        }
        return "";
    }
};

TEST_F(Text, NothingIsDrawnForAnEmptyOrMissingText) {
    Uint32 black = colour_from_code(0);
    draw_text(screen_surface, nullptr, "", 10, 10, colour_from_code(1), 3);
    draw_text(screen_surface, nullptr, nullptr, 10, 10, colour_from_code(1), 3);
    draw_text_centred(screen_surface, nullptr, "", 160, 10, colour_from_code(1), 3);
    draw_text_centred_formatted(screen_surface, nullptr, 160, 10, colour_from_code(1), 3, "%s", "");
    // All 76,800 pixels must still be black; a glyph in colour 1 or a box in colour 3 would lower
    // the count.
    EXPECT_EQ(320 * 240, find(screen_surface, black).count);
}

TEST_F(Text, CentredTextStartsAtHalfItsWidthLeftOfX) {
    // An even and an odd width pin down the rounding: 160 - 40 / 2 and 160 - 41 / 2 are both 140,
    // so the boxes end at 179 and 180.
    for (int width : {40, 41}) {
        SCOPED_TRACE(width);
        std::string text = text_of_width(width);
        ASSERT_FALSE(text.empty()) << "no text of width " << width << " in the game font";
        clear_surface(screen_surface, 0);
        // The white box is exactly as large as the rendered text, so it shows where it went.
        draw_text_centred(screen_surface, nullptr, text.c_str(), 160, 50, colour_from_code(1), 3);
        bounds box = find(screen_surface, colour_from_code(3));
        EXPECT_EQ(140, box.left);
        EXPECT_EQ(140 + width - 1, box.right);
        EXPECT_EQ(50, box.top);
        EXPECT_EQ(50 + TTF_FontHeight(game_font) - 1, box.bottom);
        bounds ink = find(screen_surface, colour_from_code(1));
        EXPECT_GT(ink.count, 0);
        EXPECT_GE(ink.left, 140);
        EXPECT_LE(ink.right, 140 + width - 1);
    }
}

TEST_F(Text, PlainTextStartsAtX) {
    std::string text = "HELLO";
    int w = width_of(text);
    draw_text(screen_surface, nullptr, text.c_str(), 30, 20, 0, 2);
    bounds box = find(screen_surface, colour_from_code(2));
    EXPECT_EQ(30, box.left);
    EXPECT_EQ(20, box.top);
    EXPECT_EQ(30 + w - 1, box.right);
    // Foreground 0 is black text: inside the box, the glyph pixels are black.
    int box_area = (box.right - box.left + 1) * (box.bottom - box.top + 1);
    EXPECT_GT(box_area - box.count, 0);
    // The box starts at (30, 20), so the corner of the screen must still be black.
    EXPECT_EQ(0u, read_pixel(screen_surface, 0, 0));
}

TEST_F(Text, WithoutABoxThePixelsBetweenGlyphsKeepWhatWasThere) {
    Uint32 blue = colour_from_code(1);
    Uint32 white = colour_from_code(3);
    clear_surface(screen_surface, blue);
    // Box code -1 draws no box.
    draw_text(screen_surface, nullptr, "WHITE TEXT", 10, 10, white, -1);
    bounds ink = find(screen_surface, white);
    bounds kept = find(screen_surface, blue);
    EXPECT_GT(ink.count, 0);
    // Each pixel must be exactly white or exactly blue. Smoothed glyph edges would add blended
    // colours and the sum would fall short of 76,800.
    EXPECT_EQ(320 * 240, ink.count + kept.count) << "only glyph pixels changed";
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 10);
}

TEST_F(Text, AnUnknownBoxCodeGivesARedBox) {
    draw_text(screen_surface, nullptr, "RED", 0, 0, colour_from_code(3), 7);
    // Mapped through the screen's own format, so the value can be compared with what read_pixel
    // returns from it.
    bounds box = find(screen_surface, SDL_MapRGB(screen_surface->format, 255, 0, 0));
    EXPECT_EQ(0, box.left);
    EXPECT_EQ(0, box.top);
    EXPECT_EQ(width_of("RED") - 1, box.right);
}

TEST_F(Text, TextPastTheEdgeIsCutThere) {
    draw_text(screen_surface, nullptr, "EDGE OF THE SCREEN", 300, 235, 0, 3);
    bounds box = find(screen_surface, colour_from_code(3));
    // Of the whole text just 20 columns (300 to 319) and 5 rows (235 to 239) fit on the screen.
    EXPECT_EQ(300, box.left);
    EXPECT_EQ(319, box.right);
    EXPECT_EQ(235, box.top);
    EXPECT_EQ(239, box.bottom);
}

TEST_F(Text, FormattedFormsFillInTheirArguments) {
    int w = width_of("Turn 12");
    draw_text_centred_formatted(screen_surface, nullptr, 160, 100, 0, 3, "Turn %d", 12);
    bounds box = find(screen_surface, colour_from_code(3));
    EXPECT_EQ(160 - w / 2, box.left);
    EXPECT_EQ(160 - w / 2 + w - 1, box.right);

    // Without this the first box would still be there and find would span both. The width w serves
    // again because both formats produce "Turn 12".
    clear_surface(screen_surface, 0);
    draw_text_formatted(screen_surface, nullptr, 5, 6, 0, 3, "%s %d", "Turn", 12);
    box = find(screen_surface, colour_from_code(3));
    EXPECT_EQ(5, box.left);
    EXPECT_EQ(5 + w - 1, box.right);
    EXPECT_EQ(6, box.top);
}

// A text drawn again comes from the kept rendering: each draw of a sequence that repeats texts,
// changes only their colour or box, and runs through more texts than are kept, must give the
// pixels a first rendering from a freshly opened font gives.
TEST_F(Text, KeptRenderingsDrawWhatAFreshRenderingDraws) {
    struct draw {
        std::string text;
        int foreground_code;
        int background_code;
    };
    // The first six entries change one thing at a time: nothing, the foreground, the box, no box,
    // then the text.
    std::vector<draw> sequence = {
        {"STATUS 1", 1, 3}, {"STATUS 1", 1, 3},  {"STATUS 1", 4, 3},
        {"STATUS 1", 4, 2}, {"STATUS 1", 4, -1}, {"STATUS 2", 4, -1},
    };
    for (int n = 0; n < 40; ++n) {
        // Foreground codes run 0 to 4 and box codes -1 to 2. As 5 and 4 share no factor, 40 texts
        // meet each of the 20 pairings twice; text 7 gets foreground 2 and box 2.
        sequence.push_back({"TEXT " + std::to_string(n), n % 5, n % 4 - 1});
    }
    // Both early texts return after 40 others have been drawn in between.
    sequence.push_back({"STATUS 1", 1, 3});
    sequence.push_back({"STATUS 2", 4, -1});
    auto drawn = [&](const draw& d) {
        // No entry uses code 5 for its glyphs or box, and clearing first keeps one draw from
        // showing through in the next.
        clear_surface(screen_surface, colour_from_code(5));
        draw_text(screen_surface, nullptr, d.text.c_str(), 7, 9,
                  colour_from_code(d.foreground_code), d.background_code);
        return screen_pixels();
    };
    std::vector<std::vector<Uint32>> fresh;
    for (const draw& d : sequence) {
        // Reopening before each draw makes the reference pixels; the second pass below reopens
        // once and then runs straight through, so repeated texts may be served from kept
        // renderings.
        reopen_font(10);
        fresh.push_back(drawn(d));
    }
    reopen_font(10);
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + ": " + sequence[i].text);
        std::vector<Uint32> kept = drawn(sequence[i]);
        std::size_t differing = 0;
        for (std::size_t p = 0; p < kept.size(); ++p) {
            // Counting the differences gives one failure per draw instead of one per pixel.
            differing += kept[p] != fresh[i][p] ? 1 : 0;
        }
        EXPECT_EQ(0u, differing) << "pixels unlike a fresh rendering";
    }
}

TEST_F(Text, ANewFontIsUsedAtOnce) {
    draw_text(screen_surface, nullptr, "HELLO", 0, 0, 0, 3);
    reopen_font(20);
    clear_surface(screen_surface, 0);
    // Same text and colours as before, so a rendering kept from size 10 would show up as a box too
    // small for size 20.
    draw_text(screen_surface, nullptr, "HELLO", 0, 0, 0, 3);
    bounds box = find(screen_surface, colour_from_code(3));
    EXPECT_EQ(width_of("HELLO") - 1, box.right);
    EXPECT_EQ(TTF_FontHeight(game_font) - 1, box.bottom);
}

TEST_F(Text, FormattedTextIsCutToTheBuffer) {
    // A destination wide enough for the whole cut text, so the box shows its width.
    std::string long_text(3000, '.');
    // One character of the capacity goes to the terminating zero.
    std::string kept(text_format_capacity - 1, '.');
    SDL_Surface* wide = SDL_CreateRGBSurface(0, 16000, 16, 16, 0, 0, 0, 0);
    ASSERT_NE(nullptr, wide);
    int kept_width = width_of(kept);
    // If the cut text were wider than the surface, its edge would cut the box and the width would
    // prove nothing.
    ASSERT_LT(kept_width, 16000);
    clear_surface(wide, 0);
    draw_text_formatted(wide, nullptr, 0, 0, 0, 3, "%s", long_text.c_str());
    bounds box = find(wide, colour_from_code(3));
    EXPECT_EQ(0, box.left);
    EXPECT_EQ(kept_width - 1, box.right);
    SDL_FreeSurface(wide);
}

} // namespace
