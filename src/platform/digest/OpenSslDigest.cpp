#include <openssl/evp.h>

#include "engine/Logger.h"
#include "platform/digest/Md5Digest.h"

namespace Tolm {

namespace {

class EvpDigest final : public Digest {
public:
    std::array<uint8_t, 16> Md5(std::string_view bytes) const override {
        std::array<uint8_t, 16> out{};
        unsigned int length = 0;
        if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_md5(), nullptr) != 1 ||
            length != out.size()) {
            Logger::LogError("MD5 digest failed");
            out.fill(0);
        }
        return out;
    }
};

}  // namespace

std::unique_ptr<Digest> MakeMd5Digest() {
    return std::make_unique<EvpDigest>();
}

}  // namespace Tolm
