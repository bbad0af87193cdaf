// The tolerant reader: any bytes give a document or nothing, never a throw; a document writes out
// and reads back as the same document, and the accessors read any member without throwing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/Json.h"
#include "engine/Logger.h"
#include "fuzz/FuzzSupport.h"

using namespace Tolm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Logger::ScopedCapture quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool overflowAsNull : {false, true}) {
        const JsonLimits limits{64 * 1024, 16, overflowAsNull};
        const auto document = ParseJson(text, limits);
        if (!document) continue;
        const std::string once = DumpJson(*document);
        const auto again = ParseJson(once, {once.size() + 1, 16});
        TOLM_FUZZ_CHECK(again);
        TOLM_FUZZ_CHECK(DumpJson(*again) == once);
        if (document->is_object())
            for (const auto& [key, value] : document->items()) {
                (void)GetInt(*document, key, 1);
                (void)GetInt64(*document, key, 1);
                (void)GetFloat(*document, key, 1);
                (void)GetBool(*document, key, true);
                (void)GetString(*document, key, "d");
                for (const auto& member : GetArray(*document, key)) (void)AsInt(member);
                (void)GetObject(*document, key).size();
                (void)value;
            }
    }
    return 0;
}
