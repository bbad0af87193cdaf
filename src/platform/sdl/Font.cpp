#include "platform/sdl/Font.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>

#include <stb/stb_truetype.h>

namespace Tolm {

struct Font::Info {
    stbtt_fontinfo face;
};

namespace {

constexpr size_t MAX_FONT_BYTES = 64u << 20;
constexpr uint32_t FALLBACK_GLYPH = '?';
std::atomic<uint64_t> s_NextAtlasSerial{1};

uint32_t ReadBigEndian32(const std::vector<unsigned char>& data, size_t at) {
    return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
           data[at + 3];
}

// stb_truetype trusts the offsets in the file; a truncated or foreign file must be refused
// here, before it reads past the end of the buffer.
bool TableDirectoryFits(const std::vector<unsigned char>& data, size_t start) {
    if (start + 12 > data.size()) return false;
    const size_t tables = size_t(data[start + 4]) << 8 | data[start + 5];
    if (tables == 0 || start + 12 + tables * 16 > data.size()) return false;
    for (size_t i = 0; i < tables; ++i) {
        const size_t entry = start + 12 + i * 16;
        const uint64_t offset = ReadBigEndian32(data, entry + 8);
        const uint64_t length = ReadBigEndian32(data, entry + 12);
        if (offset + length > data.size()) return false;
    }
    return true;
}

// Decodes one UTF-8 sequence at `i`; malformed bytes become U+FFFD and advance by one.
uint32_t NextCodepoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return text[i++];
    int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (extra < 0 || i + size_t(extra) >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = cp << 6 | (next & 0x3F);
    }
    const uint32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += size_t(extra) + 1;
    return cp;
}

struct Line {
    std::vector<uint32_t> codepoints;
    float width = 0;
};

}  // namespace

Font::Font() = default;
Font::~Font() = default;

bool Font::Load(const std::string& path, std::string& error) {
    m_Info.reset();
    m_Atlases.clear();
    m_Path = path;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open font file '" + path + "'";
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 16 || size_t(size) > MAX_FONT_BYTES) {
        error = "font file '" + path + "' is too small or too large to be a font";
        return false;
    }
    file.seekg(0);
    m_Data.resize(size_t(size));
    if (!file.read(reinterpret_cast<char*>(m_Data.data()), size)) {
        error = "cannot read font file '" + path + "'";
        return false;
    }
    const int offset = stbtt_GetFontOffsetForIndex(m_Data.data(), 0);
    auto info = std::make_unique<Info>();
    if (offset < 0 || !TableDirectoryFits(m_Data, size_t(offset)) ||
        !stbtt_InitFont(&info->face, m_Data.data(), offset)) {
        error = "'" + path + "' is not a TrueType font";
        m_Data.clear();
        return false;
    }
    m_Info = std::move(info);
    return true;
}

const FontAtlas& Font::Atlas(float pixelSize) {
    const int size = std::clamp(int(std::lround(pixelSize)), 1, MAX_BAKED_SIZE);
    auto& slot = m_Atlases[size];
    if (!slot) slot = Bake(size);
    return *slot;
}

std::unique_ptr<FontAtlas> Font::Bake(int pixelSize) const {
    auto atlas = std::make_unique<FontAtlas>();
    atlas->pixelSize = pixelSize;
    atlas->serial = s_NextAtlasSerial++;
    const float scale = stbtt_ScaleForPixelHeight(&m_Info->face, float(pixelSize));
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&m_Info->face, &ascent, &descent, &lineGap);
    atlas->ascent = float(ascent) * scale;
    atlas->descent = -float(descent) * scale;
    atlas->lineGap = float(lineGap) * scale;

    // Printable ASCII and the printable Latin-1 supplement.
    struct RangeSpec {
        int first, count;
    };
    const RangeSpec specs[] = {{32, 95}, {160, 96}};
    std::vector<stbtt_packedchar> packed[2] = {std::vector<stbtt_packedchar>(95),
                                               std::vector<stbtt_packedchar>(96)};
    stbtt_pack_range ranges[2] = {};
    for (int r = 0; r < 2; ++r) {
        ranges[r].font_size = float(pixelSize);
        ranges[r].first_unicode_codepoint_in_range = specs[r].first;
        ranges[r].num_chars = specs[r].count;
        ranges[r].chardata_for_range = packed[r].data();
    }

    int width = 128, height = 128;
    bool done = false;
    while (!done && width <= 4096) {
        atlas->coverage.assign(size_t(width) * size_t(height), 0);
        stbtt_pack_context context;
        if (stbtt_PackBegin(&context, atlas->coverage.data(), width, height, 0, 1, nullptr)) {
            done = stbtt_PackFontRanges(&context, m_Data.data(), 0, ranges, 2) != 0;
            stbtt_PackEnd(&context);
        }
        if (done) break;
        if (height < width)
            height *= 2;
        else
            width *= 2;
    }
    atlas->width = width;
    atlas->height = height;
    if (!done) return atlas;

    for (int r = 0; r < 2; ++r) {
        for (int k = 0; k < specs[r].count; ++k) {
            float penX = 0, penY = 0;
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(packed[r].data(), width, height, k, &penX, &penY, &q, 0);
            atlas->glyphs[uint32_t(specs[r].first + k)] = {
                q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, packed[r][size_t(k)].xadvance};
        }
    }
    return atlas;
}

float Font::Kerning(uint32_t left, uint32_t right, float scale) const {
    return float(stbtt_GetCodepointKernAdvance(&m_Info->face, int(left), int(right))) * scale;
}

const FontAtlas* Font::Layout(std::string_view text, float pixelSize, float boxWidth, float boxHeight,
                              TextAlign align, std::vector<GlyphQuad>& out) {
    out.clear();
    if (!m_Info || text.empty() || !std::isfinite(pixelSize) || pixelSize < 1.0f) return nullptr;
    const FontAtlas& atlas = Atlas(pixelSize);
    if (atlas.glyphs.empty()) return nullptr;
    // The atlas may be baked at a rounded or capped size: scale its metrics to the one asked for.
    const float toTarget = pixelSize / float(atlas.pixelSize);
    const float kernScale = stbtt_ScaleForPixelHeight(&m_Info->face, pixelSize);

    auto glyphOf = [&](uint32_t cp) -> const FontAtlas::Glyph& {
        auto it = atlas.glyphs.find(cp == '\t' ? ' ' : cp);
        return it != atlas.glyphs.end() ? it->second : atlas.glyphs.at(FALLBACK_GLYPH);
    };

    std::vector<Line> lines(1);
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            lines.emplace_back();
            continue;
        }
        if (cp == '\r') continue;
        Line& line = lines.back();
        if (!line.codepoints.empty()) line.width += Kerning(line.codepoints.back(), cp, kernScale);
        line.width += glyphOf(cp).advance * toTarget;
        line.codepoints.push_back(cp);
    }

    const float ascent = atlas.ascent * toTarget;
    const float lineHeight = (atlas.ascent + atlas.descent + atlas.lineGap) * toTarget;
    const float blockHeight = float(lines.size()) * lineHeight - atlas.lineGap * toTarget;
    const int column = int(align) % 3;  // left, centre, right
    const int row = int(align) / 3;     // upper, middle, lower
    float top = row == 0 ? 0.0f : row == 1 ? (boxHeight - blockHeight) / 2 : boxHeight - blockHeight;

    for (size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        float penX = column == 0 ? 0.0f : column == 1 ? (boxWidth - line.width) / 2 : boxWidth - line.width;
        const float baseline = top + ascent + float(l) * lineHeight;
        for (size_t k = 0; k < line.codepoints.size(); ++k) {
            const uint32_t cp = line.codepoints[k];
            if (k > 0) penX += Kerning(line.codepoints[k - 1], cp, kernScale);
            const FontAtlas::Glyph& g = glyphOf(cp);
            if (g.x1 > g.x0 && g.y1 > g.y0)
                out.push_back({penX + g.x0 * toTarget, baseline + g.y0 * toTarget, penX + g.x1 * toTarget,
                               baseline + g.y1 * toTarget, g.u0, g.v0, g.u1, g.v1});
            penX += g.advance * toTarget;
        }
    }
    return out.empty() ? nullptr : &atlas;
}

}  // namespace Tolm
