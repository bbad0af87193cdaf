#include "platform/sdl/Font.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

// The packer's own header first, so the rectangles have the layout the library was built with.
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include "engine/Logger.h"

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

// The tables stb_truetype reads while it measures, packs and kerns the glyphs we bake. It
// trusts every count and offset in them, so each read it will make is checked against the
// table's length here first; empty when the font is safe to hand over.
class FontCheck {
public:
    FontCheck(const std::vector<unsigned char>& data, size_t start) : m_Data(data), m_Start(start) {}

    std::string Problem(const stbtt_fontinfo& face) {
        const Table head = Find("head"), hhea = Find("hhea"), maxp = Find("maxp"), hmtx = Find("hmtx");
        const Table loca = Find("loca"), glyf = Find("glyf"), cmap = Find("cmap");
        if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || !hmtx.length || !cmap.length)
            return "a required table is missing or short";
        // The scale of every glyph comes from these: a height of zero or below, or one far
        // smaller than the em, turns the outlines into infinities the rasteriser asserts on.
        const int unitsPerEm = int(U16(head.offset + 18));
        const int height = int(int16_t(U16(hhea.offset + 4))) - int(int16_t(U16(hhea.offset + 6)));
        if (unitsPerEm < 16 || unitsPerEm > 16384 || height <= 0 || height * 16 < unitsPerEm)
            return "the em or the line height is out of range";
        m_Glyphs = U16(maxp.offset + 4);
        const size_t metrics = U16(hhea.offset + 34);
        if (metrics == 0 || metrics > m_Glyphs) return "bad horizontal metrics count";
        if (hmtx.length < metrics * 4 + (m_Glyphs - metrics) * 2) return "the hmtx table is short";
        m_LongLoca = U16(head.offset + 50) != 0;
        if (glyf.length) {
            if (loca.length < (m_Glyphs + 1) * (m_LongLoca ? 4 : 2)) return "the loca table is short";
            m_Loca = loca;
            m_Glyf = glyf;
            for (size_t g = 0; g < m_Glyphs; ++g)
                if (GlyphStart(g) > GlyphStart(g + 1) || GlyphStart(g + 1) > glyf.length)
                    return "glyph " + std::to_string(g) + " lies outside the glyf table";
        }
        if (!CmapFits(face, cmap)) return "the character map runs past its table";
        const Table kern = Find("kern");
        if (kern.length && (kern.length < 18 || kern.length < 18 + size_t(U16(kern.offset + 10)) * 6))
            return "the kern table is short";
        if (const Table gpos = Find("GPOS"); gpos.length && !PairKerningFits(gpos))
            return "the GPOS pair kerning runs past its table";
        // Every glyph baked or measured: printable ASCII, Latin-1 and the fallback.
        for (int range : {0, 1})
            for (int cp = range ? 160 : 32; cp < (range ? 256 : 127); ++cp) {
                const int glyph = stbtt_FindGlyphIndex(&face, cp);
                if (glyph < 0 || size_t(glyph) >= m_Glyphs)
                    return "character " + std::to_string(cp) + " maps past the glyphs";
                if (glyf.length && !GlyphFits(size_t(glyph), 0))
                    return "the outline of glyph " + std::to_string(glyph) + " runs past it";
                if (glyf.length && !GlyphOutlineFits(face, glyph, height))
                    return "the box of glyph " + std::to_string(glyph) +
                           " is inverted, too large or not around its outline";
            }
        return {};
    }

private:
    struct Table {
        size_t offset = 0, length = 0;
    };

    uint32_t U16(size_t at) const {
        return at + 2 <= m_Data.size() ? uint32_t(m_Data[at]) << 8 | m_Data[at + 1] : 0;
    }
    uint32_t U32(size_t at) const { return at + 4 <= m_Data.size() ? U16(at) << 16 | U16(at + 2) : 0; }

    Table Find(const char* tag) const {
        const size_t tables = U16(m_Start + 4);
        for (size_t i = 0; i < tables; ++i) {
            const size_t entry = m_Start + 12 + i * 16;
            if (std::memcmp(&m_Data[entry], tag, 4) == 0) return {U32(entry + 8), U32(entry + 12)};
        }
        return {};
    }

    size_t GlyphStart(size_t glyph) const {
        return m_LongLoca ? U32(m_Loca.offset + glyph * 4) : size_t(U16(m_Loca.offset + glyph * 2)) * 2;
    }

    // The subtable stb chose, by the lengths its format reads.
    bool CmapFits(const stbtt_fontinfo& face, const Table& cmap) const {
        const size_t at = size_t(face.index_map);
        const size_t end = cmap.offset + cmap.length;
        if (at < cmap.offset || at + 4 > end) return false;
        const size_t left = end - at;
        switch (U16(at)) {
            case 0:
                return left >= 262;
            case 4: {
                if (left < 14) return false;
                const size_t segments2 = U16(at + 6);
                if (left < 16 + segments2 * 4) return false;
                // Segments that index the glyph array must stay inside the subtable.
                for (size_t s = 0; s < segments2; s += 2) {
                    const size_t rangeAt = at + 16 + segments2 * 3 + s;
                    const uint32_t rangeOffset = U16(rangeAt);
                    if (!rangeOffset) continue;
                    const uint32_t first = U16(at + 16 + segments2 + s), last = U16(at + 14 + s);
                    if (last < first) return false;
                    if (rangeAt + rangeOffset + size_t(last - first) * 2 + 2 > end) return false;
                }
                return true;
            }
            case 6:
                return left >= 10 && left >= 10 + size_t(U16(at + 8)) * 2;
            case 12:
            case 13:
                return left >= 16 && left >= 16 + size_t(U32(at + 12)) * 12;
            default:
                return false;  // stb asserts on every other format (2 among them)
        }
    }

    bool GlyphFits(size_t glyph, int depth) const {
        const size_t start = GlyphStart(glyph), end = GlyphStart(glyph + 1);
        if (start == end) return true;  // no outline
        if (end - start < 10) return false;
        const size_t at = m_Glyf.offset + start, stop = m_Glyf.offset + end;
        const int contours = int16_t(U16(at));
        if (contours >= 0) {
            size_t p = at + 10 + size_t(contours) * 2;
            if (p + 2 > stop) return false;
            const size_t points = contours ? size_t(U16(p - 2)) + 1 : 0;
            p += 2 + U16(p);  // the instructions
            // The flags (a repeated one shares its byte), then the x and y bytes they call for.
            size_t coordinateBytes = 0;
            for (size_t read = 0; read < points;) {
                if (p >= stop) return false;
                const unsigned char flag = m_Data[p++];
                size_t repeat = 1;
                if (flag & 8) {
                    if (p >= stop) return false;
                    repeat += m_Data[p++];
                }
                repeat = std::min(repeat, points - read);
                const size_t x = (flag & 2) ? 1 : (flag & 16) ? 0 : 2;
                const size_t y = (flag & 4) ? 1 : (flag & 32) ? 0 : 2;
                coordinateBytes += repeat * (x + y);
                read += repeat;
            }
            return p + coordinateBytes <= stop;
        }
        // A composite: each part names a glyph that must itself fit; nesting is kept shallow.
        if (depth > 4) return false;
        for (size_t p = at + 10;;) {
            if (p + 4 > stop) return false;
            const uint32_t flags = U16(p), part = U16(p + 2);
            // Parts placed by point matching are not supported by the rasteriser, which asserts.
            if (!(flags & 2) || part >= m_Glyphs || !GlyphFits(part, depth + 1)) return false;
            p += 4 + ((flags & 1) ? 4 : 2);
            p += (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
            if (p > stop) return false;
            if (!(flags & 0x20)) return true;
        }
    }

    // The packer is handed each glyph's box as it is: an inverted one gives it a negative size
    // it cannot place, and one larger than the biggest atlas can never be packed. The
    // rasteriser sizes its bitmap by the box too, and asserts on an outline that leaves it.
    static bool GlyphOutlineFits(const stbtt_fontinfo& face, int glyph, int lineHeight) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (!stbtt_GetGlyphBox(&face, glyph, &x0, &y0, &x1, &y1)) return true;  // no outline
        const int64_t limit = int64_t(lineHeight) * Font::MAX_ATLAS_SIDE / (2 * Font::MAX_BAKED_SIZE);
        if (x0 > x1 || y0 > y1 || int64_t(x1) - x0 > limit || int64_t(y1) - y0 > limit) return false;
        // One unit of slack for the rounding of boxes computed from the curves.
        const auto inside = [&](float x, float y) {
            return x >= float(x0) - 1 && x <= float(x1) + 1 && y >= float(y0) - 1 && y <= float(y1) + 1;
        };
        // A quadratic's extreme along one axis, where it has one between its ends.
        const auto extreme = [](float from, float control, float to) {
            const float denominator = from - 2 * control + to;
            const float t = denominator != 0 ? (from - control) / denominator : 0;
            if (t <= 0 || t >= 1) return from;
            return (1 - t) * (1 - t) * from + 2 * (1 - t) * t * control + t * t * to;
        };
        stbtt_vertex* vertices = nullptr;
        const int count = stbtt_GetGlyphShape(&face, glyph, &vertices);
        bool fits = true;
        float px = 0, py = 0;
        for (int i = 0; i < count && fits; ++i) {
            const stbtt_vertex& v = vertices[i];
            const float x = v.x, y = v.y;
            fits = inside(x, y);
            if (fits && v.type == STBTT_vcurve)
                fits = inside(extreme(px, v.cx, x), py) && inside(px, extreme(py, v.cy, y));
            px = x;
            py = y;
        }
        stbtt_FreeShape(&face, vertices);
        return fits;
    }

    // What stb reads of the pair adjustments (lookup type 2) when it kerns two glyphs.
    bool PairKerningFits(const Table& gpos) const {
        const size_t end = gpos.offset + gpos.length;
        auto in = [&](size_t at, size_t bytes) { return at >= gpos.offset && at + bytes <= end; };
        if (!in(gpos.offset, 10) || U16(gpos.offset) != 1 || U16(gpos.offset + 2) != 0) return true;
        const size_t list = gpos.offset + U16(gpos.offset + 8);
        if (!in(list, 2) || !in(list, 2 + size_t(U16(list)) * 2)) return false;
        for (size_t i = 0; i < U16(list); ++i) {
            const size_t lookup = list + U16(list + 2 + 2 * i);
            if (!in(lookup, 6)) return false;
            if (U16(lookup) != 2) continue;
            const size_t subtables = U16(lookup + 4);
            if (!in(lookup + 6, subtables * 2)) return false;
            for (size_t k = 0; k < subtables; ++k) {
                const size_t table = lookup + U16(lookup + 6 + 2 * k);
                if (!in(table, 16)) return false;
                const size_t coverage = table + U16(table + 2);
                size_t coverageEnd = 0;  // one past the highest coverage index it can give
                if (!in(coverage, 4)) return false;
                if (U16(coverage) == 1) {
                    if (!in(coverage + 4, size_t(U16(coverage + 2)) * 2)) return false;
                    coverageEnd = U16(coverage + 2);
                } else if (U16(coverage) == 2) {
                    const size_t ranges = U16(coverage + 2);
                    if (!in(coverage + 4, ranges * 6)) return false;
                    for (size_t r = 0; r < ranges; ++r) {
                        const size_t range = coverage + 4 + r * 6;
                        const size_t first = U16(range), last = U16(range + 2);
                        if (last >= first)
                            coverageEnd = std::max(coverageEnd, U16(range + 4) + last - first + 1);
                    }
                } else {
                    continue;
                }
                if (U16(table + 4) != 4 || U16(table + 6) != 0) continue;
                if (U16(table) == 1) {
                    if (!in(table + 10, coverageEnd * 2)) return false;
                    for (size_t c = 0; c < std::min<size_t>(coverageEnd, U16(table + 8)); ++c) {
                        const size_t pairs = table + U16(table + 10 + 2 * c);
                        if (!in(pairs, 2) || !in(pairs + 2, size_t(U16(pairs)) * 4)) return false;
                    }
                } else if (U16(table) == 2) {
                    for (size_t def : {table + U16(table + 8), table + U16(table + 10)}) {
                        if (!in(def, 4)) return false;
                        if (U16(def) == 1 && !in(def, 6 + size_t(U16(def + 4)) * 2)) return false;
                        if (U16(def) == 2 && !in(def + 4, size_t(U16(def + 2)) * 6)) return false;
                    }
                    if (!in(table + 16, size_t(U16(table + 12)) * U16(table + 14) * 2)) return false;
                }
            }
        }
        return true;
    }

    const std::vector<unsigned char>& m_Data;
    size_t m_Start;
    size_t m_Glyphs = 0;
    bool m_LongLoca = false;
    Table m_Loca, m_Glyf;
};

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
    std::vector<float> kerning;  // before each codepoint, from the one before it
    float width = 0;
};

}  // namespace

Font::Font() = default;
Font::~Font() = default;

bool Font::Load(const std::string& path, std::string& error) {
    m_Info.reset();
    m_Atlases.clear();
    m_Kerning.clear();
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
    if (const std::string problem = FontCheck(m_Data, size_t(offset)).Problem(info->face); !problem.empty()) {
        error = "'" + path + "' is a damaged font: " + problem;
        m_Data.clear();
        return false;
    }
    m_Info = std::move(info);
    return true;
}

bool Font::LoadOrFallBack(const std::string& path, const std::string& fallback, std::string& error) {
    if (Load(path, error)) return true;
    // A missing font is the caller's to name; only a damaged one is replaced.
    std::error_code ec;
    if (path == fallback || !std::filesystem::is_regular_file(path, ec)) return false;
    std::string fallbackError;
    if (Load(fallback, fallbackError)) {
        Logger::LogError("Font: " + error + "; using the system font " + fallback);
        return true;
    }
    error += "; the system font is no better: " + fallbackError;
    return false;
}

const FontAtlas& Font::Atlas(float pixelSize) {
    return MutableAtlas(pixelSize);
}

FontAtlas& Font::MutableAtlas(float pixelSize) {
    const int size = std::clamp(int(std::lround(pixelSize)), 1, MAX_BAKED_SIZE);
    auto& slot = m_Atlases[size];
    if (!slot) slot = Bake(size);
    return *slot;
}

const FontAtlas::Glyph* Font::Glyph(FontAtlas& atlas, uint32_t codepoint) const {
    if (auto found = atlas.glyphs.find(codepoint); found != atlas.glyphs.end()) return &found->second;
    const int slot = codepoint >= 32 && codepoint < 127    ? int(codepoint) - 32
                     : codepoint >= 160 && codepoint < 256 ? 95 + int(codepoint) - 160
                                                           : -1;
    if (!m_Info || !atlas.packed || slot < 0 || size_t(slot) >= atlas.places.size()) return nullptr;
    // The packer's rendering of this one glyph into its packed place: the very call a whole bake
    // makes for each glyph, so the pixels and the metrics are those of rendering all at once.
    const FontAtlas::Place& place = atlas.places[size_t(slot)];
    // Begun without the pixels, which it would clear, and pointed at them after.
    stbtt_pack_context context;
    if (!stbtt_PackBegin(&context, nullptr, atlas.width, atlas.height, 0, 1, nullptr)) return nullptr;
    context.pixels = atlas.coverage.data();
    stbtt_packedchar packed{};
    stbtt_pack_range range{};
    range.font_size = float(atlas.pixelSize);
    range.first_unicode_codepoint_in_range = int(codepoint);
    range.num_chars = 1;
    range.chardata_for_range = &packed;
    range.h_oversample = range.v_oversample = 1;
    stbrp_rect rect{};
    rect.x = place.x;
    rect.y = place.y;
    rect.w = place.width;
    rect.h = place.height;
    rect.was_packed = 1;
    const bool drawn = stbtt_PackFontRangesRenderIntoRects(&context, &m_Info->face, &range, 1, &rect) != 0;
    stbtt_PackEnd(&context);
    if (!drawn) return nullptr;
    float penX = 0, penY = 0;
    stbtt_aligned_quad q;
    stbtt_GetPackedQuad(&packed, atlas.width, atlas.height, 0, &penX, &penY, &q, 0);
    atlas.rendered.push_back(place);
    return &(atlas.glyphs[codepoint] = {q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, packed.xadvance});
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

    // The glyphs are measured once and packed into ever larger atlases until all fit; only that
    // atlas is rendered (rendering each try, as packing and rendering in one call does, cost more
    // than half of a bake). The packer is deterministic, so the atlas is the same either way.
    stbtt_pack_context context;
    std::vector<stbrp_rect> measured(packed[0].size() + packed[1].size()), rects;
    if (!stbtt_PackBegin(&context, nullptr, 128, 128, 0, 1, nullptr)) return atlas;
    const int count = stbtt_PackFontRangesGatherRects(&context, &m_Info->face, ranges, 2, measured.data());
    stbtt_PackEnd(&context);
    const auto pack = [&](int width, int height, unsigned char* pixels) {
        if (!stbtt_PackBegin(&context, pixels, width, height, 0, 1, nullptr)) return false;
        rects.assign(measured.begin(), measured.begin() + count);
        stbtt_PackFontRangesPackRects(&context, rects.data(), count);
        bool done =
            std::all_of(rects.begin(), rects.end(), [](const stbrp_rect& r) { return r.was_packed != 0; });
        if (done && pixels)
            done = stbtt_PackFontRangesRenderIntoRects(&context, &m_Info->face, ranges, 2, rects.data()) != 0;
        stbtt_PackEnd(&context);
        return done;
    };
    // An atlas smaller than the glyphs' total area cannot hold them: those are not tried.
    int64_t area = 0;
    for (int i = 0; i < count; ++i) area += int64_t(measured[size_t(i)].w) * measured[size_t(i)].h;
    const auto tooSmall = [area](int width, int height) { return int64_t(width - 1) * (height - 1) < area; };
    int width = 128, height = 128;
    while (width <= MAX_ATLAS_SIDE && (tooSmall(width, height) || !pack(width, height, nullptr))) {
        if (height < width)
            height *= 2;
        else
            width *= 2;
    }
    atlas->width = width;
    atlas->height = height;
    if (width > MAX_ATLAS_SIDE) return atlas;
    atlas->coverage.assign(size_t(width) * size_t(height), 0);
    // Each glyph is rendered when first laid out, into the place this packing gave it. A font
    // missing some of the glyphs shares one picture among them as the packer renders them: that
    // one is rendered whole, now.
    bool missing = false;
    for (const RangeSpec& spec : specs)
        for (int cp = spec.first; cp < spec.first + spec.count; ++cp)
            missing = missing || stbtt_FindGlyphIndex(&m_Info->face, cp) == 0;
    if (!missing && count == int(measured.size())) {
        for (const stbrp_rect& r : rects) atlas->places.push_back({int(r.x), int(r.y), int(r.w), int(r.h)});
        atlas->packed = true;
        return atlas;
    }
    if (!pack(width, height, atlas->coverage.data())) return atlas;
    atlas->rendered.push_back({0, 0, width, height});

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

float Font::Kerning(uint32_t left, uint32_t right, float scale) {
    // Looking a pair up in the font's tables costs about a thousand instructions, and every drawn
    // frame lays its texts out twice; typed text could add pairs without end, hence the cap.
    const uint64_t pair = uint64_t(left) << 32 | right;
    auto found = m_Kerning.find(pair);
    if (found == m_Kerning.end()) {
        if (m_Kerning.size() >= MAX_KERNING_PAIRS) m_Kerning.clear();
        found = m_Kerning.emplace(pair, stbtt_GetCodepointKernAdvance(&m_Info->face, int(left), int(right)))
                    .first;
    }
    return float(found->second) * scale;
}

const FontAtlas* Font::Layout(std::string_view text, float pixelSize, float boxWidth, float boxHeight,
                              TextAlign align, std::vector<GlyphQuad>& out) {
    out.clear();
    if (!m_Info || text.empty() || !std::isfinite(pixelSize) || pixelSize < 1.0f) return nullptr;
    FontAtlas& atlas = MutableAtlas(pixelSize);
    if (!atlas.packed && atlas.glyphs.empty()) return nullptr;
    // The atlas may be baked at a rounded or capped size: scale its metrics to the one asked for.
    const float toTarget = pixelSize / float(atlas.pixelSize);
    const float kernScale = stbtt_ScaleForPixelHeight(&m_Info->face, pixelSize);

    static const FontAtlas::Glyph NONE;
    auto glyphOf = [&](uint32_t cp) -> const FontAtlas::Glyph& {
        if (const FontAtlas::Glyph* glyph = Glyph(atlas, cp == '\t' ? ' ' : cp)) return *glyph;
        const FontAtlas::Glyph* fallback = Glyph(atlas, FALLBACK_GLYPH);
        return fallback ? *fallback : NONE;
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
        const float kerning = line.codepoints.empty() ? 0.0f : Kerning(line.codepoints.back(), cp, kernScale);
        line.width += kerning;
        line.width += glyphOf(cp).advance * toTarget;
        line.codepoints.push_back(cp);
        line.kerning.push_back(kerning);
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
            if (k > 0) penX += line.kerning[k];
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
