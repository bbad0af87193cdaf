// Hands a link that passed the gate to the desktop's opener (the browser, the store app).
#pragma once
#include <string>

namespace Tolm {

bool OpenWithSystem(const std::string& url);

}  // namespace Tolm
