/*
 * Runs pictures held in memory through StbImageDecoder under small size limits. Encode makes good
 * PNG and JPEG bytes, Corpus reads stored samples, and InflatesBeyondItsHeader alters a good PNG.
 * One table expects either pixels or an error text for each, and a last decode compares size and
 * colour exactly.
 */
#include "platform/images/StbImageDecoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <stb/stb_image_write.h>

#include "support/EngineFixture.h"

namespace Tolm {
namespace {

std::string Encode(int width, int height, bool jpeg) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 200;
        pixels[i + 1] = 40;
        pixels[i + 2] = 90;
        pixels[i + 3] = 255;
    }
    std::string out;
    // The writer may hand over its output in pieces, so each call adds to the end. Without
    // captures the lambda converts to the plain function pointer stb takes; the string travels
    // through context.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
    };
    if (jpeg)
        stbi_write_jpg_to_func(append, &out, width, height, 4, pixels.data(), 95);
    else
        stbi_write_png_to_func(append, &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

std::string Corpus(const std::string& name) {
    std::ifstream in(Testing::SourcePath("fuzz/corpus/image/" + name), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A picture of many pixels whose header is made to say 1 × 1: its data inflates far beyond that.
std::string InflatesBeyondItsHeader() {
    std::string png = Encode(2000, 1000, false);
    const char one[8] = {0, 0, 0, 1, 0, 0, 0, 1};
    // Offset 16 skips the 8-byte signature and IHDR's 4-byte length and 4-byte type; width and
    // height follow as big-endian 4-byte numbers. Swapping 8 bytes for 8 keeps the later chunks in
    // place.
    png.replace(16, 8, one, 8);
    return png;
}

TEST(StbImageDecoder, DecodesPngAndJpegWithinTheLimitsAndRefusesTheRest) {
    ImageLimits limits;
    limits.maxSide = 64;
    // This is 2048 pixels: 64 × 33 makes 2112 and breaks only this limit, while 65 × 1 breaks only
    // maxSide.
    limits.maxPixels = 64 * 32;
    const std::string png = Encode(5, 3, false);
    std::string bmp = png;
    bmp.replace(0, 2, "BM");
    // The PNG cut short loses its 12-byte IEND chunk and the last 8 bytes of the chunk before it.
    const struct {
        const char* what;
        std::string bytes;
        bool decodes;
    } cases[] = {
        {"a PNG", png, true},
        {"a JPEG", Encode(8, 4, true), true},
        {"an interlaced PNG", Corpus("interlaced.png"), true},
        {"a 16-bit PNG", Corpus("sixteen-bit.png"), true},
        {"a palette PNG", Corpus("palette.png"), true},
        {"nothing", "", false},
        {"another format", bmp, false},
        {"a PNG cut short", png.substr(0, png.size() - 20), false},
        {"a chunk claiming 2 GB", Corpus("chunk-past-the-end.png"), false},
        {"data inflating beyond the header", InflatesBeyondItsHeader(), false},
        {"a side over the limit", Encode(65, 1, false), false},
        {"too many pixels", Encode(64, 33, false), false},
    };
    const StbImageDecoder decoder;
    for (const auto& c : cases) {
        std::string error;
        const std::optional<DecodedImage> image = decoder.Decode(c.bytes, limits, error);
        ASSERT_EQ(image.has_value(), c.decodes) << c.what << ": " << error;
        if (!image) {
            EXPECT_FALSE(error.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(image->rgba.size(), size_t(image->width) * size_t(image->height)) << c.what;
    }
    std::string error;
    // Colours are compared on the PNG because it is lossless; a JPEG could come back slightly off.
    const std::optional<DecodedImage> image = decoder.Decode(png, limits, error);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 5);
    EXPECT_EQ(image->height, 3);
    const auto* first = reinterpret_cast<const uint8_t*>(image->rgba.data());
    EXPECT_EQ((std::vector<int>{first[0], first[1], first[2], first[3]}),
              (std::vector<int>{200, 40, 90, 255}));
}

}  // namespace
}  // namespace Tolm
