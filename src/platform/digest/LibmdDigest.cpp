#include <md5.h>

#include "platform/digest/Md5Digest.h"

namespace Tolm {

namespace {

class LibmdDigest final : public Digest {
public:
    std::array<uint8_t, 16> Md5(std::string_view bytes) const override {
        std::array<uint8_t, 16> out{};
        MD5_CTX context;
        MD5Init(&context);
        MD5Update(&context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        MD5Final(out.data(), &context);
        return out;
    }
};

}  // namespace

std::unique_ptr<Digest> MakeMd5Digest() {
    return std::make_unique<LibmdDigest>();
}

}  // namespace Tolm
