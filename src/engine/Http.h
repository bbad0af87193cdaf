// Downloads of small documents and images over HTTP(S).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tolm {

struct HttpLimits {
    double connectTimeoutSeconds = 5;
    double totalTimeoutSeconds = 10;
    size_t maxBytes = 256 * 1024;
    // A transfer slower than this for lowSpeedSeconds is aborted: a trickling server ends early.
    long lowSpeedBytesPerSecond = 512;
    double lowSpeedSeconds = 5;
    long maxRedirects = 3;

    static HttpLimits Config() { return {}; }
    static HttpLimits Image() {
        HttpLimits limits;
        limits.totalTimeoutSeconds = 20;
        limits.maxBytes = 2 * 1024 * 1024;
        return limits;
    }
};

// Polled on the main thread; dropping it aborts a transfer in flight.
class HttpDownload {
public:
    virtual ~HttpDownload() = default;
    virtual bool isDone() const = 0;
    // Valid once done: an empty error means the bytes are the whole body.
    virtual std::string error() const = 0;
    virtual std::vector<uint8_t> bytes() const = 0;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Only http and https; anything else completes at once with an error.
    virtual std::unique_ptr<HttpDownload> Get(const std::string& url, const HttpLimits& limits) = 0;
};

}  // namespace Tolm
