// The image decoder of every platform: stb_image, fed only PNG and JPEG within the limits.
#pragma once
#include "engine/Images.h"

namespace Tolm {

class StbImageDecoder final : public ImageDecoder {
public:
    std::optional<DecodedImage> Decode(std::string_view bytes, const ImageLimits& limits,
                                       std::string& error) const override;
};

}  // namespace Tolm
