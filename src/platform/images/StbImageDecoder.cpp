/*
 * Turns untrusted PNG or JPEG bytes into RGBA pixels, with cheap checks before costly ones. Decode
 * tests the byte count, the signature and the size in the header before any pixel is decoded. A
 * PNG then goes through PngFits, which walks its chunks and inflates its data once into a bounded
 * buffer, and only then does stb_image load the picture. A failure at any step sets the error and
 * returns no image.
 */
#include "platform/images/StbImageDecoder.h"

#include <climits>
#include <cstring>
#include <memory>
#include <vector>
#include <algorithm>

#include <stb/stb_image.h>

namespace Tolm {

namespace {

constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";
constexpr std::string_view JPEG_SIGNATURE = "\xff\xd8\xff";

// stb's reason may be null, and a std::string must not be built from a null pointer.
std::string FailureReason() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown";
}

// Needs four readable bytes at p. Each is widened before its shift, so a first byte of 0x80 or
// more cannot overflow a signed int; 00 00 01 02 gives 258.
uint32_t BigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// stb_image grows its buffers to what the file claims: a chunk's length before it reads the
// chunk, and the inflated data without a bound. Every chunk must lie within the file, and the
// picture's data must inflate to no more than its header implies (with room for interlacing), so
// a small file can neither claim gigabytes nor unpack to them.
bool PngFits(std::string_view bytes, int width, int height, std::string& error) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string compressed;
    int bitDepth = 0, colourType = -1;
    size_t at = PNG_SIGNATURE.size();
    for (;;) {
        // A chunk takes 12 bytes besides its data: length, type and checksum. The subtraction
        // cannot wrap, because the caller has matched the signature and each step below stays
        // within the file.
        if (bytes.size() - at < 12) break;
        const uint32_t length = BigEndian32(data + at);
        if (length > bytes.size() - at - 12) break;
        const unsigned char* type = data + at + 4;
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            // Chunk data starts at at + 8; width and height fill its first 8 bytes, then come the
            // bit depth and the colour type.
            bitDepth = data[at + 8 + 8];
            colourType = data[at + 8 + 9];
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // One picture's data may be split over several IDAT chunks, which form a single zlib
            // stream when joined.
            compressed.append(bytes.substr(at + 8, length));
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
            // Rounded up to whole bytes; each row adds one filter byte. At 100 x 50 in 8-bit RGBA,
            // rowBytes is 400 and the bound is 2 * 50 * 401 + 1024 = 41124.
            const int64_t rowBytes = (int64_t(width) * channels * std::max(bitDepth, 1) + 7) / 8;
            const int64_t bound = 2 * int64_t(height) * (1 + rowBytes) + 1024;
            if (bound > INT_MAX || compressed.size() > size_t(INT_MAX)) {
                error = "the picture is beyond the limits";
                return false;
            }
            std::vector<char> inflated(static_cast<size_t>(bound));
            // A trial run whose output is thrown away: the buffer cannot grow, so data that
            // unpacks beyond the bound fails here.
            if (stbi_zlib_decode_buffer(inflated.data(), int(bound), compressed.data(),
                                        int(compressed.size())) < 0) {
                error = "damaged image: its data does not inflate to the size of its picture";
                return false;
            }
            return true;
        }
        at += 12 + size_t(length);
    }
    error = "damaged image: a PNG chunk runs past the end of the file";
    return false;
}

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

std::optional<DecodedImage> StbImageDecoder::Decode(std::string_view bytes, const ImageLimits& limits,
                                                    std::string& error) const {
    if (bytes.size() > limits.maxBytes || bytes.size() > size_t(INT_MAX)) {
        error = "the file is larger than " + std::to_string(limits.maxBytes) + " bytes";
        return std::nullopt;
    }
    // stb_image reads many more formats; downloads only need these two, so the rest never reach it.
    if (!bytes.starts_with(PNG_SIGNATURE) && !bytes.starts_with(JPEG_SIGNATURE)) {
        error = "not a PNG or JPEG file";
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = int(bytes.size());
    int width = 0, height = 0, channels = 0;
    // Reads the header only, so the size can be judged before memory is taken for the pixels.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        error = "unreadable header: " + FailureReason();
        return std::nullopt;
    }
    // Multiplied in 64 bits: 65536 x 65536 would overflow an int.
    if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide ||
        int64_t(width) * height > limits.maxPixels) {
        error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels is beyond the limits";
        return std::nullopt;
    }
    if (bytes.starts_with(PNG_SIGNATURE) && !PngFits(bytes, width, height, error)) return std::nullopt;
    int decodedWidth = 0, decodedHeight = 0;
    const std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(data, length, &decodedWidth, &decodedHeight, &channels, 4));
    if (!pixels) {
        error = "damaged image: " + FailureReason();
        return std::nullopt;
    }
    if (decodedWidth != width || decodedHeight != height) {
        error = "the decoded size differs from the header";
        return std::nullopt;
    }
    DecodedImage image;
    image.width = width;
    image.height = height;
    // One element per pixel, four bytes each: a 2 x 3 picture has 6 elements and copies 24 bytes.
    image.rgba.resize(size_t(width) * size_t(height));
    std::memcpy(image.rgba.data(), pixels.get(), image.rgba.size() * 4);
    return image;
}

}  // namespace Tolm
