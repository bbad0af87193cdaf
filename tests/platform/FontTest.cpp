#include "platform/sdl/Font.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Tolm {
namespace {

const std::string REGULAR = DEFAULT_FONT;

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

TEST(Font, UnusableFilesAreRefusedWithThePath) {
    std::ifstream real(REGULAR, std::ios::binary);
    const std::string font((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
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

bool SameGlyph(const GlyphQuad& a, const GlyphQuad& b) {
    return a.u0 == b.u0 && a.v0 == b.v0;
}

TEST_F(LoadedFont, LatinOneHasGlyphsAndEverythingElseFallsBack) {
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
    EXPECT_EQ(Quads("a\xC3"
                    "b")
                  .size(),
              3u);  // a bad byte costs one glyph, not the rest of the text
}

TEST_F(LoadedFont, SizesShareRoundedAtlasesAndHugeTextIsScaledUp) {
    EXPECT_EQ(&m_Font.Atlas(40), &m_Font.Atlas(40.3f));
    EXPECT_NE(&m_Font.Atlas(40), &m_Font.Atlas(41));
    EXPECT_EQ(m_Font.Atlas(900).pixelSize, Font::MAX_BAKED_SIZE);
    // The capped atlas still lays out at the size asked for.
    const GlyphQuad small = Quads("H", 100).at(0), huge = Quads("H", 400).at(0);
    EXPECT_NEAR((huge.y1 - huge.y0) / (small.y1 - small.y0), 4.0f, 0.15f);
}

TEST_F(LoadedFont, NothingToDrawGivesNoAtlas) {
    std::vector<GlyphQuad> quads;
    for (float size : {0.0f, -5.0f, NAN, INFINITY})
        EXPECT_EQ(m_Font.Layout("Tolm", size, 100, 100, TextAlign::MiddleCenter, quads), nullptr) << size;
    EXPECT_EQ(m_Font.Layout("   \n ", 20, 100, 100, TextAlign::MiddleCenter, quads), nullptr);
    EXPECT_TRUE(quads.empty());
}

}  // namespace
}  // namespace Tolm
