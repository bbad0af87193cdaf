/*
 * Checks that a font file is either refused with its path in the error or laid out correctly, even
 * when its bytes are damaged. A loaded font keeps one atlas for each rounded size and renders a
 * glyph into it when a text first needs it; Layout returns that atlas and fills in the quads. The
 * finished atlases are compared with a reference packed by stb_truetype in one call. The damage
 * tests patch TrueType tables in memory, write the result to a temporary file and load it.
 */
#include "platform/sdl/Font.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include "engine/Logger.h"

namespace Tolm {
namespace {

const std::string REGULAR = DEFAULT_FONT;

// Binary mode keeps the bytes unchanged. The stream is a temporary that closes at the end of its
// statement, so the file is complete when the path is returned. A file of the same name is
// overwritten.
std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

TEST(Font, UnusableFilesAreRefusedWithThePath) {
    std::ifstream real(REGULAR, std::ios::binary);
    const std::string font((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    // Makes sure that keeping the first 4096 bytes really cuts something off.
    ASSERT_GT(font.size(), 4096u);
    const std::pair<std::string, std::string> cases[] = {
        {"tolm_font_text.ttf", "this is not a font, just some words\n"},
        {"tolm_font_tiny.ttf", "\x00\x01"},
        {"tolm_font_cut.ttf", font.substr(0, 4096)},  // a real header whose tables run past the end
    };
    for (const auto& [name, bytes] : cases) {
        const std::string path = WriteTemp(name, bytes);
        Font f;
        std::string error;
        EXPECT_FALSE(f.Load(path, error)) << name;
        EXPECT_FALSE(f.loaded());
        EXPECT_NE(error.find(path), std::string::npos) << error;
        std::vector<GlyphQuad> quads;
        // A font that failed to load can still be asked for a layout; it gives no atlas.
        EXPECT_EQ(f.Layout("A", 20, 100, 100, TextAlign::MiddleCenter, quads), nullptr);
        std::filesystem::remove(path);
    }
    Font missing;
    std::string error;
    EXPECT_FALSE(missing.Load("/nonexistent/font.ttf", error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos) << error;
}

class LoadedFont : public ::testing::Test {
protected:
    // A fatal failure here keeps GoogleTest from running the test body, so the tests can rely on a
    // loaded font.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_Font.Load(REGULAR, error)) << error;
    }
    // The glyph boxes of a one-line text, left-aligned at the top of a wide box.
    std::vector<GlyphQuad> Quads(const std::string& text, float size = 40) {
        std::vector<GlyphQuad> quads;
        m_Font.Layout(text, size, 2000, 2000, TextAlign::UpperLeft, quads);
        return quads;
    }
    Font m_Font;
};

// Each glyph has its own place in the atlas, so an equal top-left corner means the same glyph.
// This holds only for quads from the same atlas, that is, for the same rounded size.
bool SameGlyph(const GlyphQuad& a, const GlyphQuad& b) {
    return a.u0 == b.u0 && a.v0 == b.v0;
}

TEST_F(LoadedFont, LatinOneHasGlyphsAndEverythingElseFallsBack) {
    // The question mark is what unsupported characters are drawn as, so a fallback is recognised
    // by matching this quad.
    const GlyphQuad question = Quads("?").at(0);
    const struct {
        const char* text;
        size_t glyphs;
        bool fallback;
    } cases[] = {
        {"\xC3\xA9", 1, false},         // é
        {"\xC3\xBF", 1, false},         // ÿ, last of Latin-1
        {"\xE2\x82\xAC", 1, true},      // € is beyond Latin-1
        {"\xF0\x9F\x98\x80", 1, true},  // an emoji
        {"\xC3", 1, true},              // cut sequence
        {"\xFF", 1, true},              // never valid in UTF-8
        {"\xE0\x80\xAF", 3, true},      // overlong '/': each byte is refused
    };
    for (const auto& c : cases) {
        const auto quads = Quads(c.text);
        ASSERT_EQ(quads.size(), c.glyphs) << c.text;
        for (const GlyphQuad& q : quads) EXPECT_EQ(SameGlyph(q, question), c.fallback) << c.text;
    }
    // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
    // one. The three glyphs are "a", the fallback and "b".
    EXPECT_EQ(Quads("a\xC3"
                    "b")
                  .size(),
              3u);  // a bad byte costs one glyph, not the rest of the text
}

TEST_F(LoadedFont, SizesShareRoundedAtlasesAndHugeTextIsScaledUp) {
    // Equal addresses mean a shared atlas: 40.3 rounds to 40, while 41 is a size of its own.
    EXPECT_EQ(&m_Font.Atlas(40), &m_Font.Atlas(40.3f));
    EXPECT_NE(&m_Font.Atlas(40), &m_Font.Atlas(41));
    EXPECT_EQ(m_Font.Atlas(900).pixelSize, Font::MAX_BAKED_SIZE);
    // The capped atlas still lays out at the size asked for.
    const GlyphQuad small = Quads("H", 100).at(0), huge = Quads("H", 400).at(0);
    // Baked glyph boxes have whole-pixel edges, so the ratio of 400 to 100 comes out only near 4.
    EXPECT_NEAR((huge.y1 - huge.y0) / (small.y1 - small.y0), 4.0f, 0.15f);
}

TEST_F(LoadedFont, NothingToDrawGivesNoAtlas) {
    std::vector<GlyphQuad> quads;
    // NaN compares false with everything, so a plain test for sizes of zero or less would let it
    // through.
    for (float size : {0.0f, -5.0f, NAN, INFINITY})
        EXPECT_EQ(m_Font.Layout("Tolm", size, 100, 100, TextAlign::MiddleCenter, quads), nullptr) << size;
    EXPECT_EQ(m_Font.Layout("   \n ", 20, 100, 100, TextAlign::MiddleCenter, quads), nullptr);
    EXPECT_TRUE(quads.empty());
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The atlas as packing and rendering every glyph in one call makes it, trying ever larger sizes.
struct PackedInOneGo {
    int width = 128, height = 128;
    std::vector<uint8_t> coverage;
    // 95 characters from 32 to 126, followed by 96 from 160 to 255.
    std::vector<stbtt_packedchar> chars = std::vector<stbtt_packedchar>(95 + 96);
};

PackedInOneGo PackInOneGo(const std::string& font, int pixelSize) {
    PackedInOneGo result;
    stbtt_pack_range ranges[2] = {};
    const int firsts[2] = {32, 160}, counts[2] = {95, 96};
    for (int r = 0; r < 2; ++r) {
        ranges[r].font_size = float(pixelSize);
        ranges[r].first_unicode_codepoint_in_range = firsts[r];
        ranges[r].num_chars = counts[r];
        // Both ranges write into the one array, with the Latin-1 glyphs starting at index 95.
        ranges[r].chardata_for_range = result.chars.data() + (r ? 95 : 0);
    }
    const auto* data = reinterpret_cast<const unsigned char*>(font.data());
    // Doubles the width first and then the height, so the sizes run 128x128, 256x128, 256x256,
    // 512x256. The font's own atlas has to grow in the same order, or the sizes compared later
    // would differ.
    for (;; result.height < result.width ? result.height *= 2 : result.width *= 2) {
        // Cleared for every attempt, because one that ran out of room has already drawn some
        // glyphs, laid out for the smaller width.
        result.coverage.assign(size_t(result.width) * size_t(result.height), 0);
        stbtt_pack_context context;
        if (!stbtt_PackBegin(&context, result.coverage.data(), result.width, result.height, 0, 1, nullptr))
            break;
        const bool done = stbtt_PackFontRanges(&context, data, 0, ranges, 2) != 0;
        stbtt_PackEnd(&context);
        // At the largest side the loop ends even if some glyphs found no room.
        if (done || result.width >= Font::MAX_ATLAS_SIDE) break;
    }
    return result;
}

// Every character of a baked size once, as UTF-8: printable ASCII, then printable Latin-1.
std::string EveryBakedCharacter(bool backwards) {
    std::string text;
    for (int k = 0; k < 191; ++k) {
        // Forwards runs from 32 to 126 and then 160 to 255; backwards runs from 255 down to 160
        // and then 126 down to 32. Both skip the control codes in between.
        const int cp = backwards ? (k < 96 ? 255 - k : 126 - (k - 96)) : (k < 95 ? 32 + k : 160 + k - 95);
        if (cp < 128) {
            text += char(cp);
        } else {
            // Two bytes are enough for codes up to 255: 233 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29
            // = 0xA9, which is é.
            text += char(0xC0 | cp >> 6);
            text += char(0x80 | (cp & 0x3F));
        }
    }
    return text;
}

// Glyphs are rendered as texts first use them, in whatever order: once all are, the atlas is the
// one packed and rendered in one go.
TEST(Font, AtlasesRenderedGlyphByGlyphAreTheOnesPackedAndRenderedInOneGo) {
    for (const std::string& path : {std::string(DEFAULT_FONT), std::string(DEFAULT_BOLD_FONT)}) {
        Font font;
        std::string error;
        ASSERT_TRUE(font.Load(path, error)) << error;
        const std::string bytes = ReadAll(path);
        for (int size : {1, 9, 23, 31, 64, Font::MAX_BAKED_SIZE}) {
            // The reference is kept while later layouts add glyphs, so the atlas must be filled in
            // place and not replaced.
            const FontAtlas& atlas = font.Atlas(float(size));
            EXPECT_TRUE(atlas.glyphs.empty()) << "none rendered before a text needs it";
            std::vector<GlyphQuad> quads;
            font.Layout("Ab", float(size), 4000, 400, TextAlign::UpperLeft, quads);
            EXPECT_EQ(atlas.glyphs.size(), 2u) << size;
            // The bold font gets its characters in reverse, so the result cannot depend on the
            // order of first use. "A" and "b" are already there and must not be added twice.
            font.Layout(EveryBakedCharacter(path == DEFAULT_BOLD_FONT), float(size), 40000, 400,
                        TextAlign::UpperLeft, quads);
            const PackedInOneGo reference = PackInOneGo(bytes, size);
            EXPECT_EQ(atlas.width, reference.width) << path << " " << size;
            EXPECT_EQ(atlas.height, reference.height) << path << " " << size;
            EXPECT_TRUE(atlas.coverage == reference.coverage) << path << " " << size;
            ASSERT_EQ(atlas.glyphs.size(), reference.chars.size());
            for (int k = 0; k < 191; ++k) {
                const stbtt_packedchar& c = reference.chars[size_t(k)];
                const FontAtlas::Glyph& g = atlas.glyphs.at(uint32_t(k < 95 ? 32 + k : 160 + k - 95));
                // Atlas sides are powers of two, so dividing a pixel position by the side and
                // multiplying it back loses nothing, and an exact comparison works.
                EXPECT_EQ(g.u0 * float(atlas.width), float(c.x0)) << size << " glyph " << k;
                EXPECT_EQ(g.v1 * float(atlas.height), float(c.y1)) << size << " glyph " << k;
                EXPECT_EQ(g.advance, c.xadvance) << size << " glyph " << k;
            }
        }
    }
}

// TrueType stores numbers with the high byte first. The cast to uint8_t keeps a byte of 0x80 or
// more from being sign-extended over the bytes already read.
uint32_t Get(const std::string& font, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | uint8_t(font[at + size_t(i)]);
    return value;
}

// Fills from the last byte backwards, low bits first, and drops whatever does not fit in the given
// number of bytes.
void Put(std::string& font, size_t at, int bytes, uint32_t value) {
    for (int i = bytes - 1; i >= 0; --i, value >>= 8) font[at + size_t(i)] = char(value & 0xff);
}

// Where a table starts, from the font's table directory.
size_t TableAt(const std::string& font, const char* tag) {
    // The table count is at byte 4 and the directory starts at byte 12 with 16 bytes per table:
    // tag, checksum, offset, length. The offset is therefore 8 bytes into a record.
    for (size_t i = 0, tables = Get(font, 4, 2); i < tables; ++i)
        if (font.compare(12 + i * 16, 4, tag) == 0) return Get(font, 12 + i * 16 + 8, 4);
    ADD_FAILURE() << "no " << tag << " table";
    return 0;
}

// Damage that passes the table directory but makes the packer read far outside the file.
TEST(Font, DamagedTablesAreRefusedBeforeAnyGlyphIsPacked) {
    const std::string font = ReadAll(REGULAR);
    const size_t head = TableAt(font, "head"), maxp = TableAt(font, "maxp"), hhea = TableAt(font, "hhea");
    const size_t loca = TableAt(font, "loca"), cmap = TableAt(font, "cmap");
    // This field tells how loca stores outline offsets: 0 means 16-bit values holding half the
    // offset, otherwise 32-bit values holding the full one.
    const bool longLoca = Get(font, head + 50, 2) != 0;
    const size_t glyf = TableAt(font, "glyf");
    // Rewrites the box in the header of every outline among the first glyphs.
    const auto boxes = [&](std::string& f, int16_t xMin, int16_t xMax) {
        for (size_t g = 1; g < 200; ++g) {
            const size_t start = longLoca ? Get(f, loca + g * 4, 4) : Get(f, loca + g * 2, 2) * 2;
            const size_t end = longLoca ? Get(f, loca + g * 4 + 4, 4) : Get(f, loca + g * 2 + 2, 2) * 2;
            // An outline header takes 10 bytes, so a shorter entry is a glyph without an outline,
            // such as a space, and has no box to rewrite.
            if (end - start < 10) continue;
            // The header holds the contour count, xMin, yMin, xMax and yMax at two bytes each,
            // which puts xMin at 2 and xMax at 6.
            Put(f, glyf + start + 2, 2, uint16_t(xMin));
            Put(f, glyf + start + 6, 2, uint16_t(xMax));
        }
    };
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    // Each case breaks one rule the packer relies on. The glyph count is at maxp + 4 and the
    // number of horizontal metrics at hhea + 34. Copying the ascent at hhea + 4 over the descent
    // at hhea + 6 makes their difference zero, and scaling to a pixel height divides by that
    // difference.
    const Case cases[] = {
        {"an outline offset far past the glyphs",
         [&](std::string& f) {
             // In the short form 0xfff0 stands for twice that, an offset of 131040 bytes into the
             // outlines.
             for (size_t g = 30; g < 40; ++g)
                 longLoca ? Put(f, loca + g * 4, 4, 0x7ffffff0) : Put(f, loca + g * 2, 2, 0xfff0);
         }},
        {"more glyphs than the index holds", [&](std::string& f) { Put(f, maxp + 4, 2, 0xffff); }},
        {"no horizontal metrics", [&](std::string& f) { Put(f, hhea + 34, 2, 0); }},
        {"a line height of zero", [&](std::string& f) { Put(f, hhea + 6, 2, Get(f, hhea + 4, 2)); }},
        {"a character map subtable past the table",
         [&](std::string& f) {
             // Records are 8 bytes each from byte 4 of the table, with the subtable offset in the
             // last four. All of them are changed, so it does not matter which one the reader
             // picks.
             for (size_t i = 0, n = Get(f, cmap + 2, 2); i < n; ++i)
                 Put(f, cmap + 4 + i * 8 + 4, 4, 0x7fff0000);
         }},
        {"a character map in a format the reader does not know",
         [&](std::string& f) {
             // A subtable begins with its format number, and stb_truetype does not map characters
             // through format 2.
             for (size_t i = 0, n = Get(f, cmap + 2, 2); i < n; ++i)
                 Put(f, cmap + Get(f, cmap + 4 + i * 8 + 4, 4), 2, 2);
         }},
        {"outline boxes whose right edge is left of their left edge",
         [&](std::string& f) { boxes(f, 201, -221); }},
        {"outline boxes wider than any atlas", [&](std::string& f) { boxes(f, -32768, 32767); }},
        {"outline boxes too narrow for their outline", [&](std::string& f) { boxes(f, 0, 0); }},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so the damage does not add up.
        std::string damaged = font;
        c.damage(damaged);
        const std::string path = WriteTemp("tolm_font_damaged.ttf", damaged);
        Font f;
        std::string error;
        EXPECT_FALSE(f.Load(path, error)) << c.name;
        EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
        std::filesystem::remove(path);
    }
}

// Random damage anywhere: a font is refused, or loads and lays out text without reading outside
// the file (the sanitizer run checks every read).
TEST(Font, RandomlyDamagedFontsAreRefusedOrDrawn) {
    const std::string font = ReadAll(REGULAR);
    // The fixed seed makes every run damage the same bytes, so a failing trial can be repeated.
    std::mt19937 random(16);
    int refused = 0;
    for (int trial = 0; trial < 150; ++trial) {
        std::string damaged = font;
        // One to eight bytes are changed per trial.
        const int hits = 1 + int(random() % 8);
        for (int h = 0; h < hits; ++h) damaged[random() % damaged.size()] = char(random());
        // Half the trials aim at the first tables, where the counts and offsets live.
        if (trial % 2) damaged[random() % 4096] = char(random());
        const std::string path = WriteTemp("tolm_font_random.ttf", damaged);
        Font f;
        std::string error;
        if (f.Load(path, error)) {
            std::vector<GlyphQuad> quads;
            for (float size : {12.0f, 40.0f})
                f.Layout("Tolm AVAT 0123 \xc3\xa9\xc3\xbc", size, 400, 100, TextAlign::MiddleCenter, quads);
        } else {
            ++refused;
        }
        std::filesystem::remove(path);
    }
    // Shows that the damage was noticed at least once; how many trials load is left open.
    EXPECT_GT(refused, 0);
}

TEST(Font, ADamagedFontFallsBackToTheSystemFontAndAMissingOneDoesNot) {
    std::string damaged = ReadAll(REGULAR);
    // The same damage as the case with more glyphs than the index holds, so Load is known to
    // refuse it.
    Put(damaged, TableAt(damaged, "maxp") + 4, 2, 0xffff);
    const std::string path = WriteTemp("tolm_font_fallback.ttf", damaged);
    {
        Font f;
        std::string error;
        Logger::ScopedCapture log;
        EXPECT_TRUE(f.LoadOrFallBack(path, REGULAR, error)) << error;
        // The path names the font really in use, not the one asked for.
        EXPECT_EQ(f.path(), REGULAR);
        EXPECT_TRUE(log.Contains("using the system font"));
    }
    {
        Font f;
        std::string error;
        // The fallback is held to the same checks, so a damaged one ends in failure.
        EXPECT_FALSE(f.LoadOrFallBack(path, path, error));
        // A missing file is an error even with a good fallback at hand; only a file that exists
        // but is refused is replaced.
        EXPECT_FALSE(f.LoadOrFallBack("/nonexistent/font.ttf", REGULAR, error));
        EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos) << error;
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace Tolm
