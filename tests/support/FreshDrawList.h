// The draw list built from nothing, walking every component as a first frame would: what the
// engine's kept list must equal in every frame.
#pragma once
#include <string>

#include "engine/DrawList.h"

namespace Tolm {
class Engine;
}

namespace Tolm::Testing {

DrawList FreshDrawList(Engine& engine);
// Where two lists differ first, as a line to print; empty when they are the same.
std::string FirstDifference(const DrawList& kept, const DrawList& fresh);

}  // namespace Tolm::Testing
