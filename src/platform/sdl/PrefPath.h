// The per-user data folder the system gives an app, created if missing.
#pragma once
#include <string>

namespace Tolm {

// The folder for "tolm" without the trailing separator; false with `error` when there is none.
bool DefaultDataDir(std::string& out, std::string& error);

}  // namespace Tolm
