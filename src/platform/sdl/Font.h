// A TrueType face with glyph atlases baked per pixel size, and the text layout the renderers use.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/DrawList.h"

namespace Tolm {

// The faces of the Debian font package; --font replaces both.
inline constexpr const char* DEFAULT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* DEFAULT_BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// One baked size: a coverage bitmap (one byte per pixel) and where each glyph sits in it. Every
// glyph's place is packed when the size is baked; a glyph is rendered into its place the first
// time a text is laid out with it, so a size costs only the glyphs drawn.
struct FontAtlas {
    struct Glyph {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box around the pen position, y down, pixels
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        float advance = 0;
    };
    struct Place {
        int x = 0, y = 0, width = 0, height = 0;
    };
    int pixelSize = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
    float ascent = 0;   // pixels above the baseline
    float descent = 0;  // pixels below it, positive
    float lineGap = 0;
    std::map<uint32_t, Glyph> glyphs;  // those rendered so far
    // Where glyphs were rendered, in that order: a texture made from the coverage catches up by
    // the places after those it has.
    std::vector<Place> rendered;
    uint64_t serial = 0;  // unique per bake, so a renderer's texture cache cannot mistake a rebuilt atlas
    bool packed = false;  // every glyph has its place
    // The packed places by glyph slot (printable ASCII, then Latin-1), before rendering.
    std::vector<Place> places;
};

// A glyph placed in the text box: position in box pixels (origin top left, y down) and its uv.
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // False with a message naming the path when the file is missing or not a usable font.
    bool Load(const std::string& path, std::string& error);
    bool loaded() const { return m_Info != nullptr; }
    const std::string& path() const { return m_Path; }

    // The atlas baked for this size (rounded, and capped so huge sizes are scaled up instead).
    const FontAtlas& Atlas(float pixelSize);

    // Places the glyphs of a UTF-8 text inside a box of the given size; '\n' starts a line.
    // Returns the atlas the quads refer to, or null when nothing is drawn.
    const FontAtlas* Layout(std::string_view text, float pixelSize, float boxWidth, float boxHeight,
                            TextAlign align, std::vector<GlyphQuad>& out);

    static constexpr int MAX_BAKED_SIZE = 128;
    static constexpr int MAX_ATLAS_SIDE = 4096;

    // Load, and when `path` is a damaged font, the fallback font instead with a log line.
    // False (with both reasons) when neither can be used.
    bool LoadOrFallBack(const std::string& path, const std::string& fallback, std::string& error);

    // The glyph of a baked codepoint, rendered into its place now if it was not yet; null for a
    // codepoint the atlas does not hold.
    const FontAtlas::Glyph* Glyph(FontAtlas& atlas, uint32_t codepoint) const;

private:
    struct Info;
    std::unique_ptr<FontAtlas> Bake(int pixelSize) const;
    FontAtlas& MutableAtlas(float pixelSize);
    float Kerning(uint32_t left, uint32_t right, float scale);
    static constexpr size_t MAX_KERNING_PAIRS = 16384;

    std::string m_Path;
    std::vector<unsigned char> m_Data;
    std::unique_ptr<Info> m_Info;
    std::map<int, std::unique_ptr<FontAtlas>> m_Atlases;
    std::unordered_map<uint64_t, int> m_Kerning;  // font units, by the pair of codepoints
};

}  // namespace Tolm
