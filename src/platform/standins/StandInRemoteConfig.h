// The desktop remote configuration client: reads one document in the remote-config REST
// template shape ({"parameters":{"name":{"defaultValue":{"value":"1"}}}}) from a file or over
// HTTP(S). It completes on the main thread no earlier than a fixed number of frames after the
// request, so headless runs do not depend on the machine's speed.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/Http.h"
#include "engine/MainThreadQueue.h"
#include "engine/RemoteConfig.h"

namespace Tolm {

struct RemoteConfigTransport {
    HttpClient* http = nullptr;  // null: http(s) URLs fail
    HttpLimits limits = HttpLimits::Config();
    // Headless: the completion frame waits for the transfer (bounded by the limits), so the
    // same script gives the same frames whatever the network's speed. Windowed: it polls.
    bool waitForTransfer = false;
};

class StandInRemoteConfig final : public RemoteConfigClient {
public:
    static constexpr size_t MAX_DOCUMENT_BYTES = 256 * 1024;

    // url: file://PATH, a plain path, or http(s)://.
    StandInRemoteConfig(std::string url, MainThreadQueue& mainThread, int completionFrames,
                        RemoteConfigTransport transport = {});
    void FetchAsync(double cacheExpirationSeconds, std::function<void(FetchOutcome)> onComplete) override;
    bool ActivateFetched() override;
    double GetNumber(std::string_view key) const override;
    int64_t GetInt64(std::string_view key) const override;
    std::string GetString(std::string_view key) const override;
    RemoteFetchInfo info() const override;

    using Values = std::map<std::string, std::string, std::less<>>;
    // The parameters of a document, or false (with `error`) when it is not one.
    static bool ReadDocument(std::string_view text, Values& out, std::string& error);

private:
    bool Load(Values& out, std::string& error) const;
    void PollDownload(std::shared_ptr<HttpDownload> download, std::function<void(FetchOutcome)> onComplete);
    void Complete(bool ok, Values values, const std::function<void(FetchOutcome)>& onComplete);

    std::string m_Url;
    MainThreadQueue& m_MainThread;
    int m_CompletionFrames;
    RemoteConfigTransport m_Transport;
    mutable std::mutex m_Mutex;  // completion handlers may read info() from any thread
    Values m_Fetched;
    Values m_Active;
    bool m_HasUnactivated = false;
    RemoteFetchInfo m_Info;
};

}  // namespace Tolm
