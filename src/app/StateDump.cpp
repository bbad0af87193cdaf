#include "app/StateDump.h"

#include "engine/Engine.h"
#include "engine/Json.h"

namespace Tolm {

namespace {

void AddClock(nlohmann::ordered_json& state, Engine& engine) {
    state["frame"] = engine.clock().frameCount;
}

}  // namespace

nlohmann::ordered_json BuildStateDump(Engine& engine) {
    nlohmann::ordered_json state = nlohmann::ordered_json::object();
    AddClock(state, engine);
    return state;
}

std::string StateDumpText(Engine& engine) {
    return DumpJson(BuildStateDump(engine)) + "\n";
}

}  // namespace Tolm
