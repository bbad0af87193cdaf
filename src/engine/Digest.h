// Message digests.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace Tolm {

class Digest {
public:
    virtual ~Digest() = default;
    // Returns the digest as its 16 raw bytes, not as hex text.
    virtual std::array<uint8_t, 16> Md5(std::string_view bytes) const = 0;
};

}  // namespace Tolm
