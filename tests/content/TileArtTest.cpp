/*
 * Checks the tile pictures that BuildTileArt paints for each of three setting versions, by reading
 * pixels back out of the texture store. A test builds a set into its own TextureStore, takes the
 * sprites from the set's elements, and samples them through PixelAt, either directly or averaged
 * by MeanColour. ColourDistance then turns two colours into one number to compare. The store has
 * to outlive the sampling, because a sprite holds only a texture handle and a rectangle, not the
 * pixels.
 */
#include "content/TileArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/TextureStore.h"

namespace Tolm {
namespace {

constexpr GridElementSettingVer VERSIONS[] = {GridElementSettingVer::VER_1, GridElementSettingVer::VER_2,
                                              GridElementSettingVer::VER_3};

// Reads one pixel, with x and y counted from the corner of the sprite's own rectangle. The texture
// is stored row by row, so the index is (rect.y + y) * width + rect.x + x. Red is the lowest byte
// of the packed value and alpha the highest. Nothing checks the range, so callers stay within 0 to
// TILE_ART_PIXELS - 1.
Color PixelAt(const TextureStore& store, const Sprite& sprite, int x, int y) {
    const TextureData& t = store.Get(sprite.texture);
    const uint32_t p =
        t.rgba[size_t(sprite.pixelRect.y + y) * size_t(t.width) + size_t(sprite.pixelRect.x + x)];
    return Color::Rgb(uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24));
}

// The mean colour of a tile's visible pixels, weighted by their alpha.
Color MeanColour(const TextureStore& store, const Sprite& sprite) {
    float r = 0, g = 0, b = 0, a = 0;
    for (int y = 0; y < TILE_ART_PIXELS; ++y)
        for (int x = 0; x < TILE_ART_PIXELS; ++x) {
            const Color c = PixelAt(store, sprite, x, y);
            r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
        }
    // Dividing by the summed alpha keeps clear pixels from darkening the mean. A fully clear tile
    // would give 0 / 0, and the NaN would fail the comparisons made with it.
    return {r / a, g / a, b / a, 1};
}

// Sums the differences of the three colour channels and leaves alpha out; a caller that cares
// about alpha adds it separately.
float ColourDistance(Color a, Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

TEST(TileArt, EachSetHasGrayThenEightColoursOneCellWide) {
    TextureStore store;
    for (auto version : VERSIONS) {
        const TileArtSet set = BuildTileArt(store, version);
        ASSERT_EQ(set.setting.elements.size(), 9u);
        EXPECT_EQ(set.setting.GetBlockTypeCount(), PLAYABLE_COLOUR_COUNT);
        // The suggestion mark joins the nine tiles in this list, so the pair loop below compares
        // ten rectangles. It proves that no two are equal, not that they never overlap.
        std::vector<Rect> rects{set.suggestionMark->pixelRect};
        for (size_t i = 0; i < set.setting.elements.size(); ++i) {
            const auto& element = set.setting.elements[i];
            EXPECT_EQ(element.type, GridElementType(i));
            ASSERT_TRUE(element.icon);
            EXPECT_EQ(element.icon->texture, set.texture);
            EXPECT_EQ(element.icon->worldSize(), (Vector2{1, 1}));
            rects.push_back(element.icon->pixelRect);
        }
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) EXPECT_NE(rects[i], rects[j]);
        // This test reads no pixels before this point, so building a set must not paint it by
        // itself.
        EXPECT_FALSE(store.IsPainted(set.texture)) << "painted when first drawn";
    }
    const int textures = store.count();
    // Building a version the store already holds must reuse its texture, so the count stays as it
    // was.
    BuildTileArt(store, GridElementSettingVer::VER_2);
    EXPECT_EQ(store.count(), textures) << "a set is painted once";
}

TEST(TileArt, EveryTileShowsItsOwnColour) {
    TextureStore store;
    for (auto version : VERSIONS) {
        const TileArtSet set = BuildTileArt(store, version);
        for (const auto& element : set.setting.elements) {
            const Color mean = MeanColour(store, *element.icon);
            for (int other = 0; other <= PLAYABLE_COLOUR_COUNT; ++other) {
                if (other == int(element.type)) continue;
                // The tile's mean must be strictly nearer to its own base colour than to each of
                // the others, gray included.
                EXPECT_LT(ColourDistance(mean, TileBaseColor(element.type)),
                          ColourDistance(mean, TileBaseColor(GridElementType(other))))
                    << "set " << int(version) << " tile " << int(element.type) << " looks like " << other;
            }
        }
    }
}

TEST(TileArt, TilesHaveAClearBorderAndAnOpaqueBody) {
    TextureStore store;
    for (auto version : VERSIONS) {
        const TileArtSet set = BuildTileArt(store, version);
        for (const auto& element : set.setting.elements) {
            const Sprite& s = *element.icon;
            for (int i = 0; i < TILE_ART_PIXELS; ++i)
                for (int edge : {0, TILE_ART_PIXELS - 1}) {
                    EXPECT_EQ(PixelAt(store, s, i, edge).a, 0);
                    EXPECT_EQ(PixelAt(store, s, edge, i).a, 0);
                }
            EXPECT_EQ(PixelAt(store, s, TILE_ART_PIXELS / 2, TILE_ART_PIXELS / 2).a, 1);
        }
    }
}

TEST(TileArt, GrayTileIsGrayAndCoversEveryColourTile) {
    TextureStore store;
    for (auto version : VERSIONS) {
        const TileArtSet set = BuildTileArt(store, version);
        const Sprite& gray = *set.setting.GetDataByType(GridElementType::Gray).icon;
        const Color mean = MeanColour(store, gray);
        // The spread between the strongest and weakest channel measures how gray the mean is;
        // equal channels give 0.
        EXPECT_LT(std::max({mean.r, mean.g, mean.b}) - std::min({mean.r, mean.g, mean.b}), 0.05f);
        // Drawn over a colour tile at game over: where the tile shows, so must the gray.
        for (int y = 0; y < TILE_ART_PIXELS; ++y)
            for (int x = 0; x < TILE_ART_PIXELS; ++x)
                for (int type = 1; type <= PLAYABLE_COLOUR_COUNT; ++type)
                    ASSERT_GE(PixelAt(store, gray, x, y).a,
                              PixelAt(store, *set.setting.elements[size_t(type)].icon, x, y).a)
                        << "set " << int(version) << " at " << x << "," << y;
    }
}

TEST(TileArt, TheThreeSetsLookDifferent) {
    TextureStore store;
    std::vector<TileArtSet> sets;
    for (auto version : VERSIONS) sets.push_back(BuildTileArt(store, version));
    for (size_t a = 0; a < sets.size(); ++a)
        for (size_t b = a + 1; b < sets.size(); ++b) {
            float difference = 0;
            // One colour tile, element 1, stands for its whole set in the comparison.
            const Sprite& first = *sets[a].setting.elements[1].icon;
            const Sprite& second = *sets[b].setting.elements[1].icon;
            for (int y = 0; y < TILE_ART_PIXELS; ++y)
                for (int x = 0; x < TILE_ART_PIXELS; ++x) {
                    const Color p = PixelAt(store, first, x, y), q = PixelAt(store, second, x, y);
                    // Alpha is added so that a different outline counts as well as a different
                    // colour. The sum is divided by the pixel count below, so the limit of 0.08 is
                    // a mean per pixel.
                    difference += ColourDistance(p, q) + std::fabs(p.a - q.a);
                }
            EXPECT_GT(difference / (TILE_ART_PIXELS * TILE_ART_PIXELS), 0.08f) << a << " vs " << b;
        }
}

}  // namespace
}  // namespace Tolm
