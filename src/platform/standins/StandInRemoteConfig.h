// The desktop remote configuration client: reads one document in the remote-config REST
// template shape ({"parameters":{"name":{"defaultValue":{"value":"1"}}}}) from a file and
// completes a few frames later, so headless runs do not depend on the machine's speed.
#pragma once
#include <map>
#include <mutex>
#include <string>

#include "engine/MainThreadQueue.h"
#include "engine/RemoteConfig.h"

namespace Tolm {

class StandInRemoteConfig final : public RemoteConfigClient {
public:
    static constexpr size_t MAX_DOCUMENT_BYTES = 256 * 1024;

    // url: file://PATH or a plain path.
    StandInRemoteConfig(std::string url, MainThreadQueue& mainThread, int completionFrames);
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

    std::string m_Url;
    MainThreadQueue& m_MainThread;
    int m_CompletionFrames;
    mutable std::mutex m_Mutex;  // completion handlers may read info() from any thread
    Values m_Fetched;
    Values m_Active;
    bool m_HasUnactivated = false;
    RemoteFetchInfo m_Info;
};

}  // namespace Tolm
