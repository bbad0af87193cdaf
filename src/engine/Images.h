// Decoding downloaded image files into pixels for the texture store.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tolm {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgba;  // as TextureStore::Create takes it: row-major from the top, bytes R, G, B, A
};

// Checked before any pixel is decoded, so a small file cannot claim a huge picture.
struct ImageLimits {
    size_t maxBytes = 2 * 1024 * 1024;
    int maxSide = 2048;
    int64_t maxPixels = int64_t(2048) * 1024;
};

class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    // PNG or JPEG bytes to pixels; nullopt, with the reason in `error`, for anything else, a
    // damaged file or a picture beyond the limits.
    virtual std::optional<DecodedImage> Decode(std::string_view bytes, const ImageLimits& limits,
                                               std::string& error) const = 0;
};

}  // namespace Tolm
