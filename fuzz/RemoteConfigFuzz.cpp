// The remote configuration document: any text is read as parameters or refused, never a crash;
// the parameters written back as a document read as the same parameters.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/Json.h"
#include "engine/Logger.h"
#include "fuzz/FuzzSupport.h"
#include "platform/standins/StandInRemoteConfig.h"

using namespace Tolm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Logger::ScopedCapture quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    StandInRemoteConfig::Values values;
    std::string error;
    if (!StandInRemoteConfig::ReadDocument(text, values, error)) {
        TOLM_FUZZ_CHECK(!error.empty());
        return 0;
    }
    nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
    for (const auto& [name, value] : values) parameters[name]["defaultValue"]["value"] = value;
    nlohmann::ordered_json document;
    document["parameters"] = std::move(parameters);
    StandInRemoteConfig::Values again;
    TOLM_FUZZ_CHECK(StandInRemoteConfig::ReadDocument(DumpJson(document), again, error));
    TOLM_FUZZ_CHECK(again == values);
    return 0;
}
