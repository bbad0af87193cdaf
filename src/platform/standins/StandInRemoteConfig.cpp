/*
 * Fetches a configuration document from a file or over HTTP and serves its parameters as text or
 * numbers. A fetch ends in Complete, which stores the values as fetched; getters keep reading the
 * active set until ActivateFetched copies the new one over. File reads happen inside FetchAsync,
 * while HTTP transfers are polled from the main thread queue, and both report through that queue.
 * One mutex guards the fetched and active values and the fetch info.
 */
#include "platform/standins/StandInRemoteConfig.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Logger.h"
#include "engine/Numbers.h"
#include "platform/files/PosixFiles.h"
#include "platform/net/HttpUrl.h"

namespace Tolm {

namespace {

// In the window a finished transfer is picked up within a tenth of a second: a poll at every frame
// would cost each frame a post while a request stalls.
constexpr int POLL_FRAMES = 6;

std::string NowText() {
    // The fetch time stays empty when no engine exists.
    if (!Engine::Exists()) return {};
    const LocalDateTime t = Time::Now();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour,
                  t.minute, t.second);
    return buffer;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<double> ParseNumber(std::string_view text) {
    return ParseReal<double>(Trimmed(text));
}

}  // namespace

StandInRemoteConfig::StandInRemoteConfig(std::string url, MainThreadQueue& mainThread, int completionFrames,
                                         RemoteConfigTransport transport)
    : m_Url(std::move(url)),
      m_MainThread(mainThread),
      m_CompletionFrames(completionFrames),
      m_Transport(transport) {}

// Fills `out` from a document such as {"parameters":{"speed":{"defaultValue":{"value":"1.5"}}}},
// which gives "speed" the text "1.5". `out` is cleared only once the document is accepted, so a
// rejected one leaves it as it was.
bool StandInRemoteConfig::ReadDocument(std::string_view text, Values& out, std::string& error) {
    auto document = ParseJson(text, {MAX_DOCUMENT_BYTES, 32}, &error);
    if (!document) return false;
    if (!document->is_object() || !FindMember(*document, "parameters")) {
        error = "no \"parameters\" object";
        return false;
    }
    out.clear();
    for (const auto& [name, parameter] : Tolm::GetObject(*document, "parameters").items()) {
        const auto& defaultValue = Tolm::GetObject(parameter, "defaultValue");
        const auto* value = FindMember(defaultValue, "value");
        // Only a value of the wrong type is logged; a missing one quietly becomes empty text.
        if (value && !value->is_string())
            Logger::LogError("Remote config: parameter '" + name +
                             "' has a value that is not text; it reads as empty");
        out[name] = Tolm::GetString(defaultValue, "value", "");
    }
    return true;
}

bool StandInRemoteConfig::Load(Values& out, std::string& error) const {
    std::string_view path = m_Url;
    if (path.starts_with("file://")) path.remove_prefix(7);
    std::string text;
    const Files::ReadStatus status = SystemFiles().Read(std::string(path), MAX_DOCUMENT_BYTES, text, error);
    if (status == Files::ReadStatus::Missing) error = "no file at " + std::string(path);
    if (status != Files::ReadStatus::Ok) return false;
    return ReadDocument(text, out, error);
}

// The first argument is ignored, so each call fetches anew. The status is Pending from here until
// Complete runs.
void StandInRemoteConfig::FetchAsync(double, std::function<void(FetchOutcome)> onComplete) {
    {
        std::lock_guard lock(m_Mutex);
        m_Info.lastFetchStatus = LastFetchStatus::Pending;
    }
    if (IsHttpUrl(m_Url)) {
        std::shared_ptr<HttpDownload> download;
        if (m_Transport.http) download = m_Transport.http->Get(m_Url, m_Transport.limits);
        if (!download) {
            Logger::LogError("Remote config: cannot fetch " + m_Url + ": no HTTP client");
            // Even this immediate failure goes through the queue, so onComplete isn't run inside
            // FetchAsync.
            m_MainThread.Post([this, onComplete = std::move(onComplete)] { Complete(false, {}, onComplete); },
                              m_CompletionFrames);
            return;
        }
        m_MainThread.Post(
            [this, download, onComplete = std::move(onComplete)]() mutable {
                PollDownload(std::move(download), std::move(onComplete));
            },
            m_CompletionFrames);
        return;
    }
    Values values;
    std::string error;
    const bool ok = Load(values, error);
    if (!ok) Logger::LogError("Remote config: cannot fetch " + m_Url + ": " + error);
    // The file is already read; only the result waits for completionFrames. The task holds a plain
    // `this`, so the object must outlive what it has posted.
    m_MainThread.Post(
        [this, ok, values = std::move(values), onComplete = std::move(onComplete)]() mutable {
            Complete(ok, std::move(values), onComplete);
        },
        m_CompletionFrames);
}

void StandInRemoteConfig::PollDownload(std::shared_ptr<HttpDownload> download,
                                       std::function<void(FetchOutcome)> onComplete) {
    // The transfer's own limits end it, so this wait is bounded (headless runs only).
    while (m_Transport.waitForTransfer && !download->isDone())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Not reached with an unfinished transfer when waitForTransfer is set. Otherwise the download
    // and callback move into a new task, and the check repeats 6 frames later.
    if (!download->isDone()) {
        m_MainThread.Post(
            [this, download = std::move(download), onComplete = std::move(onComplete)]() mutable {
                PollDownload(std::move(download), std::move(onComplete));
            },
            POLL_FRAMES);
        return;
    }
    Values values;
    std::string error = download->error();
    if (error.empty()) {
        const std::vector<uint8_t> bytes = download->bytes();
        const std::string text(bytes.begin(), bytes.end());
        // An empty error means success below, so a rejection without a message needs a text of its
        // own.
        if (!ReadDocument(text, values, error) && error.empty()) error = "not a configuration document";
    }
    if (!error.empty()) Logger::LogError("Remote config: cannot fetch " + m_Url + ": " + error);
    Complete(error.empty(), std::move(values), onComplete);
}

// A failure changes only the info: values fetched earlier and not yet activated remain available
// to ActivateFetched.
void StandInRemoteConfig::Complete(bool ok, Values values,
                                   const std::function<void(FetchOutcome)>& onComplete) {
    {
        std::lock_guard lock(m_Mutex);
        if (ok) {
            m_Fetched = std::move(values);
            m_HasUnactivated = true;
            m_Info.lastFetchStatus = LastFetchStatus::Success;
            m_Info.fetchTime = NowText();
        } else {
            m_Info.lastFetchStatus = LastFetchStatus::Failure;
            m_Info.lastFetchFailureReason = FetchFailureReason::Error;
        }
    }
    // Called after the lock is released: a callback will want ActivateFetched or info(), which
    // take the same non-recursive mutex and would deadlock.
    if (onComplete) onComplete(ok ? FetchOutcome::Completed : FetchOutcome::Faulted);
}

bool StandInRemoteConfig::ActivateFetched() {
    std::lock_guard lock(m_Mutex);
    // A second call without a new successful fetch returns false and leaves the active values
    // alone.
    if (!m_HasUnactivated) return false;
    m_Active = m_Fetched;
    m_HasUnactivated = false;
    return true;
}

double StandInRemoteConfig::GetNumber(std::string_view key) const {
    // A missing key reads as empty text, so it gives 0 just as junk does.
    return ParseNumber(GetString(key)).value_or(0.0);
}

int64_t StandInRemoteConfig::GetInt64(std::string_view key) const {
    const std::string text = GetString(key);
    // Whole numbers are tried first because a double would round large ones: 9007199254740993
    // would turn into 9007199254740992.
    if (auto whole = ParseInteger<int64_t>(Trimmed(text))) return *whole;
    // "3.0" from a hand-edited console is meant as 3; out of range reads as 0 like junk.
    auto number = ParseNumber(text);
    // The bounds sit just inside the int64 range of about 9.22e18, since casting a double beyond
    // it is undefined.
    if (!number || *number >= 9.2e18 || *number <= -9.2e18) return 0;
    // Cuts toward zero: "2.7" gives 2 and "-2.7" gives -2.
    return static_cast<int64_t>(std::trunc(*number));
}

std::string StandInRemoteConfig::GetString(std::string_view key) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_Active.find(key);
    // Returns a copy made under the lock, so a later activation can't change text the caller
    // holds.
    return it == m_Active.end() ? std::string() : it->second;
}

RemoteFetchInfo StandInRemoteConfig::info() const {
    std::lock_guard lock(m_Mutex);
    return m_Info;
}

}  // namespace Tolm
