// The state JSON of a headless run, the contract that tests and tools read.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace Tolm {

class Engine;

// {"frame":n, ...}: fields in the documented order; each subsystem appends its own.
nlohmann::ordered_json BuildStateDump(Engine& engine);
// Compact, one line, with a trailing newline.
std::string StateDumpText(Engine& engine);

}  // namespace Tolm
