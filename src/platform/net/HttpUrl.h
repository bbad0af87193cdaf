// Which URLs the HTTP clients accept.
#pragma once
#include <memory>
#include <string>

#include "engine/Http.h"

namespace Tolm {

// "http://..." and "https://..." (any letter case); everything else is refused before a transfer.
bool IsHttpUrl(const std::string& url);

// The platform's client: libcurl on the desktop, the browser's fetch on the web.
std::unique_ptr<HttpClient> MakeHttpClient();

}  // namespace Tolm
