// The HTTP client: libcurl's multi interface on one worker thread. Completion only sets a flag
// the main thread polls; destroying the client aborts every transfer within a fraction of a second.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/Http.h"
#include "platform/net/HttpUrl.h"

namespace Tolm {

class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient();
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    std::unique_ptr<HttpDownload> Get(const std::string& url, const HttpLimits& limits) override;

    struct Transfer;

private:
    void Run();
    void Wake();

    void* m_Multi = nullptr;  // CURLM*, touched by the worker only after construction
    std::mutex m_Mutex;
    std::vector<std::shared_ptr<Transfer>> m_Incoming;
    bool m_Quit = false;
    std::atomic<bool> m_Quitting{false};  // aborts transfers from inside curl's callbacks
    std::thread m_Worker;
};

}  // namespace Tolm
