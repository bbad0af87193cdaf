// The remote configuration client: one fetch per start, then typed reads of the activated values.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Tolm {

enum class FetchOutcome { Completed, Faulted, Canceled };
enum class LastFetchStatus { Success = 0, Failure = 1, Pending = 2 };
enum class FetchFailureReason { Invalid = 0, Throttled = 1, Error = 2 };

struct RemoteFetchInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
    std::string throttledEndTime;  // "dd/MM/yyyy HH:mm:ss", empty unless throttled
    std::string fetchTime;         // of the last successful fetch, empty before one
};

class RemoteConfigClient {
public:
    virtual ~RemoteConfigClient() = default;
    // onComplete may run on a worker thread: set flags only (info() is safe to read there).
    virtual void FetchAsync(double cacheExpirationSeconds, std::function<void(FetchOutcome)> onComplete) = 0;
    // Makes the last fetched values the ones the getters return; false when nothing new was fetched.
    virtual bool ActivateFetched() = 0;
    // Undefined parameters, and texts that are not numbers, read as 0 / "".
    virtual double GetNumber(std::string_view key) const = 0;
    virtual int64_t GetInt64(std::string_view key) const = 0;
    virtual std::string GetString(std::string_view key) const = 0;
    virtual RemoteFetchInfo info() const = 0;
};

}  // namespace Tolm
