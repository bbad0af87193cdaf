// The MD5 digest of the platform's crypto library: OpenSSL on the desktop, Debian's libmd built
// for the web in the browser.
#pragma once
#include <memory>

#include "engine/Digest.h"

namespace Tolm {

std::unique_ptr<Digest> MakeMd5Digest();

}  // namespace Tolm
