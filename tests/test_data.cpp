// Checks the shipped Data/ files the way the game uses them: every file opens
// through the same SDL calls, pictures have the sizes the drawing code assumes,
// the font fits the bars, the tunes are long enough, and Data/ is exactly what
// tools/data/make_data builds from assets/.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/catalogue.h"
#include "tests/support/harness.h"

namespace {

// Built from the source directory the build passes in, so the tests find the files whatever
// directory they are run from.
const std::string kData = std::string(CORVANTH_SOURCE_DIR) + "/Data/";
// The transparent colour, the same red, green and blue that colour code 4 gives in the drawing
// code.
const Uint8 kKeyR = 174, kKeyG = 105, kKeyB = 174;

std::string path(const std::string& name) {
    return kData + name;
}

// Reads in binary so that no byte is translated. A file that can't be opened gives an empty
// vector, not an error, so callers have to notice emptiness themselves.
std::vector<unsigned char> readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Pixel access for any surface depth; returns the colour as RGB.
void pixelRGB(SDL_Surface* s, int x, int y, Uint8* r, Uint8* g, Uint8* b) {
    const int bpp = s->format->BytesPerPixel;
    // Rows are stepped by pitch, which is in bytes and may include padding, not by width times
    // bpp. Nothing is clipped, so x and y must lie inside the surface.
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * bpp;
    Uint32 v = 0;
    switch (bpp) {
    case 1:
        // At one byte the value is a palette index, which SDL_GetRGB looks up through the format.
        v = *p;
        break;
    case 2:
        v = *reinterpret_cast<const Uint16*>(p);
        break;
    case 3:
        // Put together from single bytes, because a 32-bit read would take in a byte of the next
        // pixel.
        v = p[0] | (p[1] << 8) | (p[2] << 16);
        break;
    default:
        v = *reinterpret_cast<const Uint32*>(p);
        break;
    }
    SDL_GetRGB(v, s->format, r, g, b);
}

double luminance(Uint8 r, Uint8 g, Uint8 b) {
    // The usual luma weights add up to 1, so the result runs from 0 for black to 255 for white.
    return 0.299 * r + 0.587 * g + 0.114 * b;
}

// Mean luminance of the non-key pixels of a rectangle; counts key pixels too.
struct Area {
    double meanLuma = 0;
    int keyPixels = 0;
    int otherPixels = 0;
};

Area measure(SDL_Surface* s, int x0, int y0, int w, int h) {
    Area a;
    double sum = 0;
    // SDL requires the lock around direct pixel access on surfaces that need one; on others it
    // costs nothing.
    SDL_LockSurface(s);
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            Uint8 r, g, b;
            pixelRGB(s, x, y, &r, &g, &b);
            // An exact match, so callers pass pictures as loaded: converting to 16 bits drops low
            // bits of 174 and the key would no longer be recognised.
            if (r == kKeyR && g == kKeyG && b == kKeyB) {
                ++a.keyPixels;
            } else {
                ++a.otherPixels;
                sum += luminance(r, g, b);
            }
        }
    SDL_UnlockSurface(s);
    // A rectangle made of key pixels alone has a mean of 0 instead of a division by zero.
    a.meanLuma = a.otherPixels ? sum / a.otherPixels : 0;
    return a;
}

uint32_t le32(const std::vector<unsigned char>& d, size_t at) {
    // The top byte is widened before its shift, since 0x80 or more shifted by 24 does not fit an
    // int. The bytes 44 AC 00 00 give 0xAC44, or 44100. The caller must know that at + 3 is inside
    // the data.
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (uint32_t(d[at + 3]) << 24);
}

// Play time of an Ogg Vorbis file: last page's granule position over the rate.
double oggSeconds(const std::vector<unsigned char>& d) {
    // The first Vorbis packet starts with the type byte 1 and the word "vorbis", seven bytes in
    // all.
    const std::string id("\x01vorbis", 7);
    const std::string all(d.begin(), d.end());
    const size_t head = all.find(id);
    const size_t last = all.rfind("OggS");
    if (head == std::string::npos || last == std::string::npos)
        return 0;
    // The rate follows the 7 bytes of the identifier, a 4-byte version and a channel byte, hence
    // offset 12.
    const uint32_t rate = le32(d, head + 12);
    // In an Ogg page the position follows the 4-byte "OggS", a version byte and a flag byte. It is
    // 64 bits wide, read as two halves: 2646000 samples at 44100 Hz make 60 seconds.
    const uint64_t granule = le32(d, last + 6) | (uint64_t(le32(d, last + 10)) << 32);
    return rate ? double(granule) / rate : 0;
}

// Play time of a 4-channel ProTracker module at its speed/tempo commands.
double modSeconds(const std::vector<unsigned char>& d) {
    // The size is tested first so that the tag at 1080 to 1083 can be read. An unusable module
    // counts as 0 seconds, which the tune test then rejects as too short.
    if (d.size() < 1084 || std::string(d.begin() + 1080, d.begin() + 1084) != "M.K.")
        return 0;
    const int orders = d[950];
    int patterns = 0;
    // All 128 order entries count, not just those played: if the highest is 5 there are 6
    // patterns, and the file needs at least 1084 + 6 * 1024 = 7228 bytes.
    for (int i = 0; i < 128; ++i)
        patterns = std::max(patterns, d[952 + i] + 1);
    if (d.size() < 1084 + size_t(patterns) * 1024)
        return 0;
    // ProTracker's starting values. They live outside the loops because a change in one pattern
    // carries on into the next.
    int speed = 6, tempo = 125;
    double seconds = 0;
    for (int o = 0; o < orders; ++o) {
        const size_t base = 1084 + size_t(d[952 + o]) * 1024;
        for (int row = 0; row < 64; ++row) {
            bool brk = false;
            for (int ch = 0; ch < 4; ++ch) {
                const unsigned char* c = &d[base + row * 16 + ch * 4];
                // The effect number is the low half of a cell's third byte and its parameter is
                // the fourth byte.
                const int effect = c[2] & 0x0F, param = c[3];
                // Effect F shares its parameter between two settings: 1 to 31 is the speed in
                // ticks per row, 32 and up is the tempo. Zero changes neither.
                if (effect == 0xF && param > 0)
                    (param < 32 ? speed : tempo) = param;
                // Both effects end the pattern after this row. The count then goes on with the
                // next order, without following a jump's target, so a tune that loops back is
                // counted once.
                if (effect == 0xD || effect == 0xB)
                    brk = true;
            }
            // A tick lasts 2.5 / tempo seconds, so a row at the defaults takes 6 * 2.5 / 125 =
            // 0.12 and a full pattern 7.68. It is added after the four channels because a speed
            // set on this row already applies to it.
            seconds += speed * 2.5 / tempo;
            if (brk)
                break;
        }
    }
    return seconds;
}

class DataFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // SDL chooses its drivers during SDL_Init, so the variables have to be set before it.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO)) << SDL_GetError();
        // The 16-bit format of this surface is the one that pictures are converted to and that the
        // key collisions are judged in.
        screen_ = SDL_SetVideoMode(320, 240, 16, 0);
        ASSERT_NE(nullptr, screen_) << SDL_GetError();
        // SoundsLoadAndAreShort works out play time from this rate and sample format; change them
        // together.
        ASSERT_EQ(0, Mix_OpenAudio(11025, AUDIO_S16LSB, 2, 128)) << Mix_GetError();
        ASSERT_EQ(0, TTF_Init()) << TTF_GetError();
    }
    static void TearDownTestSuite() {
        TTF_Quit();
        Mix_CloseAudio();
        SDL_Quit();
    }

    // Loaded as the game does, then converted to the 16-bit screen format.
    static SDL_Surface* loadScreenFormat(const std::string& name) {
        // The loaded surface is freed once converted, and the caller owns the copy. A null return
        // means that loading or converting failed.
        SDL_Surface* raw = IMG_Load(path(name).c_str());
        if (!raw)
            return nullptr;
        SDL_Surface* conv = SDL_ConvertSurface(raw, screen_->format, SDL_SWSURFACE);
        SDL_FreeSurface(raw);
        return conv;
    }

    // Belongs to SDL and goes away with SDL_Quit, so it is not freed here.
    static SDL_Surface* screen_;
};
SDL_Surface* DataFiles::screen_ = nullptr;

// The size of each picture of the catalogue.
struct Picture {
    const char* name;
    int w, h;
};

const Picture kPictures[] = {
    {"tiles.bmp", 286, 64},    {"title.png", 320, 240},  {"title_text.png", 160, 72},
    {"options.png", 160, 120}, {"balance.png", 176, 22}, {"balancebg.png", 630, 22},
    {"cursor.png", 18, 18},    {"cmove.png", 18, 18},
};

// Every picture the game loads, with its size and whether the game draws it with the colour
// key as transparency.
TEST_F(DataFiles, PicturesLoadAtTheirSizesAndKeepTheKeyColourApart) {
    const Uint32 key565 = SDL_MapRGB(screen_->format, kKeyR, kKeyG, kKeyB);
    for (const picture_entry& entry : catalogue_pictures) {
        const std::string name = data_name(entry.path);
        SCOPED_TRACE(name);
        const Picture* sized = nullptr;
        for (const Picture& candidate : kPictures) {
            if (name == candidate.name) {
                sized = &candidate;
            }
        }
        // The loop is driven by the catalogue, so a picture added there fails here until it has a
        // size in kPictures.
        ASSERT_NE(nullptr, sized) << "no size for " << name;
        const Picture& p = *sized;
        SDL_Surface* img = IMG_Load(path(p.name).c_str());
        ASSERT_NE(nullptr, img) << IMG_GetError();
        // The tile sheet may be wider than its listed size; the other pictures must match it
        // exactly.
        EXPECT_GE(img->w, p.w);
        EXPECT_EQ(p.h, img->h);
        if (std::string(p.name) != "tiles.bmp") {
            EXPECT_EQ(p.w, img->w);
        }
        // Once in 16-bit, only the key itself may be the key: any other colour
        // landing on it would turn into a hole.
        int collisions = 0, keys = 0;
        SDL_LockSurface(img);
        for (int y = 0; y < img->h; ++y)
            for (int x = 0; x < img->w; ++x) {
                Uint8 r, g, b;
                pixelRGB(img, x, y, &r, &g, &b);
                const bool isKey = r == kKeyR && g == kKeyG && b == kKeyB;
                keys += isKey;
                // For example, (175, 105, 174) is not the key, but at five bits of red 175 and 174
                // both become 21, so it would be drawn as a hole.
                collisions += !isKey && SDL_MapRGB(screen_->format, r, g, b) == key565;
            }
        SDL_UnlockSurface(img);
        EXPECT_EQ(0, collisions);
        if (entry.keyed) {
            EXPECT_GT(keys, 0) << "a keyed picture needs transparent pixels";
        } else {
            EXPECT_EQ(0, keys) << "an opaque picture must not show key holes";
        }
        SDL_FreeSurface(img);
    }
}

TEST_F(DataFiles, UnitTilesStandOnKeyAndTerrainTilesAreSolid) {
    SDL_Surface* sheet = loadScreenFormat("tiles.bmp");
    ASSERT_NE(nullptr, sheet);
    // The converted sheet just shows that the conversion works. Measuring uses the raw one, where
    // key pixels still have their exact colour.
    SDL_Surface* raw = IMG_Load(path("tiles.bmp").c_str());
    ASSERT_NE(nullptr, raw);
    Area tile[16];
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE("tile " + std::to_string(n));
        // Tiles run down the columns: tile 6 is in column 1, row 2, at (16, 32).
        tile[n] = measure(raw, (n / 4) * 16, (n % 4) * 16, 16, 16);
        if (n < 8) {
            EXPECT_GT(tile[n].keyPixels, 40) << "a unit needs key colour around it";
            EXPECT_GT(tile[n].otherPixels, 40) << "a unit needs a figure";
        } else {
            EXPECT_EQ(0, tile[n].keyPixels) << "terrain is drawn without holes";
        }
    }
    // Dark units are darker than their Light counterparts, tile for tile.
    for (int n = 0; n < 4; ++n)
        EXPECT_LT(tile[n].meanLuma + 30, tile[n + 4].meanLuma) << n;
    // So are the castles: neutral in between the dark and the light one.
    EXPECT_LT(tile[14].meanLuma, tile[13].meanLuma);
    EXPECT_LT(tile[13].meanLuma, tile[15].meanLuma);
    SDL_FreeSurface(raw);
    SDL_FreeSurface(sheet);
}

TEST_F(DataFiles, TitleAndBalanceReadTheWayTheGameDrawsThem) {
    SDL_Surface* title = IMG_Load(path("title.png").c_str());
    ASSERT_NE(nullptr, title);
    // Black help text goes on the bottom strip.
    EXPECT_GT(measure(title, 0, 228, 320, 12).meanLuma, 170);
    SDL_FreeSurface(title);

    SDL_Surface* balance = IMG_Load(path("balance.png").c_str());
    ASSERT_NE(nullptr, balance);
    // Below any luminance, so that even an entirely black first frame passes.
    double previous = -1;
    for (int k = 0; k < 8; ++k) {
        const double luma = measure(balance, 22 * k, 0, 22, 22).meanLuma;
        EXPECT_GT(luma, previous) << "frame " << k << " should be lighter than the one before";
        previous = luma;
    }
    SDL_FreeSurface(balance);

    SDL_Surface* bg = IMG_Load(path("balancebg.png").c_str());
    ASSERT_NE(nullptr, bg);
    // The three 320-pixel windows start at the left end, the middle and the right end of the
    // 630-pixel strip: 310 + 320 = 630, and 161 is halfway between 12 and 310.
    const double darkEnd = measure(bg, 12, 0, 320, 22).meanLuma;
    const double middle = measure(bg, 161, 0, 320, 22).meanLuma;
    const double lightEnd = measure(bg, 310, 0, 320, 22).meanLuma;
    EXPECT_LT(darkEnd, middle);
    EXPECT_LT(middle, lightEnd);
    SDL_FreeSurface(bg);
}

TEST_F(DataFiles, FontFitsTheBarsAndCoversPrintableAscii) {
    TTF_Font* font = TTF_OpenFont(path("arcadepi.ttf").c_str(), 10);
    ASSERT_NE(nullptr, font) << TTF_GetError();
    EXPECT_LE(TTF_FontHeight(font), 12);
    EXPECT_LE(TTF_FontLineSkip(font), 12);
    for (Uint16 c = 32; c <= 126; ++c)
        EXPECT_TRUE(TTF_GlyphIsProvided(font, c)) << char(c);

    const char* longest = "Light Soldier. Moves Left: 2  (B): Stats";
    const SDL_Color black = {0, 0, 0, 0};
    SDL_Surface* text = TTF_RenderText_Solid(font, longest, black);
    ASSERT_NE(nullptr, text) << TTF_GetError();
    EXPECT_LE(text->h, 12);
    EXPECT_LE(text->w, 320);

    // Crisp: a capital H is two full-height stems joined by a bar, nothing blurred.
    SDL_Surface* h = TTF_RenderText_Solid(font, "H", black);
    ASSERT_NE(nullptr, h);
    // Solid rendering gives one byte a pixel with 0 as background, so counting the nonzero bytes
    // counts the ink.
    int inked = 0;
    SDL_LockSurface(h);
    for (int y = 0; y < h->h; ++y)
        for (int x = 0; x < h->w; ++x)
            inked += static_cast<Uint8*>(h->pixels)[y * h->pitch + x] != 0;
    SDL_UnlockSurface(h);
    // Two stems of 7 pixels and the 3 of the bar between them: 17.
    EXPECT_EQ(7 + 7 + 3, inked);
    SDL_FreeSurface(h);
    SDL_FreeSurface(text);
    TTF_CloseFont(font);
}

TEST_F(DataFiles, SoundsLoadAndAreShort) {
    for (const sound_entry& entry : catalogue_sounds) {
        const std::string name = data_name(entry.path);
        SCOPED_TRACE(name);
        // The final 1 hands the file over to the mixer, which closes it.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path(name).c_str(), "rb"), 1);
        ASSERT_NE(nullptr, chunk) << Mix_GetError();
        // The mixer holds 11025 Hz stereo 16-bit: four bytes a frame.
        const double seconds = chunk->alen / (11025.0 * 4);
        // In bytes at 44100 a second, the bounds are 4410 and 110250.
        EXPECT_GE(seconds, 0.1);
        EXPECT_LE(seconds, 2.5);
        Mix_FreeChunk(chunk);
    }
}

TEST_F(DataFiles, TunesLoadAndRunAtLeastAMinute) {
    for (const tune_entry& entry : catalogue_tunes) {
        const std::string name = data_name(entry.path);
        SCOPED_TRACE(name);
        const std::string extension = name.substr(name.rfind('.'));
        ASSERT_TRUE(extension == ".ogg" || extension == ".mod") << "a tune of another kind";
        Mix_Music* mus = Mix_LoadMUS(path(name).c_str());
        ASSERT_NE(nullptr, mus) << Mix_GetError();
        Mix_FreeMusic(mus);
        const std::vector<unsigned char> bytes = readFile(path(name));
        // A file that its parser can't make sense of gives 0 seconds and fails the lower bound.
        const double seconds = extension == ".ogg" ? oggSeconds(bytes) : modSeconds(bytes);
        EXPECT_GE(seconds, 60.0);
        EXPECT_LE(seconds, 240.0);
    }
}

TEST(DataGenerator, RebuildsDataByteForByte) {
    // mkdtemp writes the chosen name over the X's, so this has to be an array and not a pointer to
    // a literal.
    char dir[] = "/tmp/corvanth_data_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string cmd = std::string(CORVANTH_SOURCE_DIR) + "/tools/data/make_data " + dir;
    ASSERT_EQ(0, std::system(cmd.c_str())) << cmd;
    for (const std::string& file : catalogue_paths()) {
        const std::string name = data_name(file);
        const std::vector<unsigned char> built = readFile(std::string(dir) + "/" + name);
        const std::vector<unsigned char> shipped = readFile(path(name));
        // Two files that are both missing would compare equal as empty vectors, so emptiness is
        // ruled out separately.
        EXPECT_FALSE(built.empty()) << name;
        EXPECT_TRUE(built == shipped) << name << " differs from what make_data builds";
        // The directory has to be emptied first, since removing it fails while files are left in
        // it.
        std::remove((std::string(dir) + "/" + name).c_str());
    }
    std::remove(dir);
}

} // namespace
