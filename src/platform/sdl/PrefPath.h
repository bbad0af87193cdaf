// Where the system keeps an app's files: the per-user data folder and the executable's folder.
#pragma once
#include <string>

namespace Tolm {

// The folder for "tolm" without the trailing separator, created if missing; false with `error`
// when the system has none.
bool DefaultDataDir(std::string& out, std::string& error);
// The folder of the running executable without the trailing separator; empty when unknown.
std::string ExecutableDir();

}  // namespace Tolm
