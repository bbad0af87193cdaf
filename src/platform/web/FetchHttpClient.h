// The HTTP client of the web build: the browser's fetch (emscripten's Fetch API), polled on the
// main thread. The browser enforces TLS and follows redirects itself; the byte cap, the total
// time and the slow-transfer limit are enforced here.
#pragma once
#include "engine/Http.h"

namespace Tolm {

class FetchHttpClient final : public HttpClient {
public:
    std::unique_ptr<HttpDownload> Get(const std::string& url, const HttpLimits& limits) override;
};

}  // namespace Tolm
