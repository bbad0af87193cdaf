// The checks the boot and game controllers make of the phone: store services, the installed
// version, and starting the analytics client.
#pragma once
#include <functional>

namespace Tolm {

namespace PlayServices {
// resultCode: the platform's availability code, 0 when available (and left 0 when the check fails).
bool IsPlayServicesAvailable(int& resultCode);
// The installed build's version code; 0 when the platform cannot tell.
int GetVersionCode();
// Asks the analytics platform to check its dependencies; when they are available the analytics
// queue may forward, and onAvailable runs (on the main thread).
void InitFirebase(std::function<void()> onAvailable);
}  // namespace PlayServices

}  // namespace Tolm
