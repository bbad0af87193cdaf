#include "platform/images/StbImageDecoder.h"

#include <climits>
#include <cstring>
#include <memory>

#include <stb/stb_image.h>

namespace Tolm {

namespace {

constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";
constexpr std::string_view JPEG_SIGNATURE = "\xff\xd8\xff";

std::string FailureReason() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown";
}

uint32_t BigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// stb_image grows its buffer to the length a chunk claims before it reads the chunk: a small file
// claiming a 2 GiB chunk would allocate that much. Every chunk must lie within the file.
bool PngChunksFit(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t at = PNG_SIGNATURE.size();
    while (at < bytes.size()) {
        if (bytes.size() - at < 12) return false;
        const uint32_t length = BigEndian32(data + at);
        if (length > bytes.size() - at - 12) return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
        at += 12 + size_t(length);
    }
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
    if (bytes.starts_with(PNG_SIGNATURE) && !PngChunksFit(bytes)) {
        error = "damaged image: a PNG chunk runs past the end of the file";
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = int(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        error = "unreadable header: " + FailureReason();
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide ||
        int64_t(width) * height > limits.maxPixels) {
        error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels is beyond the limits";
        return std::nullopt;
    }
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
    image.rgba.resize(size_t(width) * size_t(height));
    std::memcpy(image.rgba.data(), pixels.get(), image.rgba.size() * 4);
    return image;
}

}  // namespace Tolm
