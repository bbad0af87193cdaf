// Downloaded pictures: any bytes are refused with a reason or decode to a picture within the
// limits, with one pixel per width × height.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/images/StbImageDecoder.h"

using namespace Tolm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const StbImageDecoder decoder;
    ImageLimits limits;
    // Small limits keep each run fast; the checks before decoding are the same at any size.
    limits.maxSide = 256;
    limits.maxPixels = 256 * 64;
    std::string error;
    const auto image =
        decoder.Decode(std::string_view(reinterpret_cast<const char*>(data), size), limits, error);
    if (!image) {
        TOLM_FUZZ_CHECK(!error.empty());
        return 0;
    }
    TOLM_FUZZ_CHECK(image->width > 0 && image->height > 0);
    TOLM_FUZZ_CHECK(image->width <= limits.maxSide && image->height <= limits.maxSide);
    TOLM_FUZZ_CHECK(int64_t(image->width) * image->height <= limits.maxPixels);
    TOLM_FUZZ_CHECK(image->rgba.size() == size_t(image->width) * size_t(image->height));
    return 0;
}
