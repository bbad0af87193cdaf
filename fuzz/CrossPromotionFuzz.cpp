// The cross-promotion configuration: any text reads as a configuration (a disabled one when it
// is not such a document), never a crash; the configuration written back reads as the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/Json.h"
#include "engine/Logger.h"
#include "fuzz/FuzzSupport.h"
#include "ui/CrossPromotionController.h"

using namespace Tolm;

namespace {

bool Same(const CrossPromotionConfigs& a, const CrossPromotionConfigs& b) {
    if (a.enable != b.enable || a.ads.size() != b.ads.size()) return false;
    for (size_t i = 0; i < a.ads.size(); ++i)
        if (a.ads[i].name != b.ads[i].name || a.ads[i].store_url != b.ads[i].store_url ||
            a.ads[i].image_url != b.ads[i].image_url)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Logger::ScopedCapture quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CrossPromotionConfigs configs = CrossPromotionConfigs::Parse(text);
    nlohmann::ordered_json ads = nlohmann::ordered_json::array();
    for (const CrossPromotionConfigs_SingleAd& ad : configs.ads)
        ads.push_back({{"name", ad.name}, {"store_url", ad.store_url}, {"image_url", ad.image_url}});
    const nlohmann::ordered_json document{{"enable", configs.enable}, {"ads", std::move(ads)}};
    TOLM_FUZZ_CHECK(Same(CrossPromotionConfigs::Parse(DumpJson(document)), configs));
    return 0;
}
