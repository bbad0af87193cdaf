/*
 * Downloads over HTTP on one worker thread that owns all the curl handles. Get queues a Transfer
 * under the mutex and wakes the worker, which configures it, drives it with the others and
 * publishes the result through Finish. The caller's CurlDownload shares the Transfer and polls its
 * done flag; destroying it requests cancellation. On shutdown the worker finishes what is left
 * before it is joined, and the multi handle is freed last.
 */
#include "platform/net/CurlHttpClient.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

#include <curl/curl.h>

namespace Tolm {

// Shared by the caller's CurlDownload and the worker, so it lives until both let go. Curl keeps
// raw pointers to it and to its error buffer, so it must outlive its easy handle.
struct CurlHttpClient::Transfer {
    std::string url;
    HttpLimits limits;
    const std::atomic<bool>* quitting = nullptr;
    std::atomic<bool> cancelled{false};
    // The worker writes the result, then sets done with release; readers acquire done first.
    std::atomic<bool> done{false};
    std::string error;
    std::vector<uint8_t> body;
    bool overCap = false;
    CURL* easy = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

// Stands for a download that failed before it was queued, so callers handle it like any other.
class FinishedDownload final : public HttpDownload {
public:
    explicit FinishedDownload(std::string error) : m_Error(std::move(error)) {}
    bool isDone() const override { return true; }
    std::string error() const override { return m_Error; }
    std::vector<uint8_t> bytes() const override { return {}; }

private:
    std::string m_Error;
};

class CurlDownload final : public HttpDownload {
public:
    explicit CurlDownload(std::shared_ptr<CurlHttpClient::Transfer> transfer)
        : m_Transfer(std::move(transfer)) {}
    // The worker sees the flag at its next turn (at most a tenth of a second) and drops the transfer.
    ~CurlDownload() override { m_Transfer->cancelled.store(true, std::memory_order_release); }
    bool isDone() const override { return m_Transfer->done.load(std::memory_order_acquire); }
    // The worker may still be writing the string or the body until done is set, so neither is
    // touched before that.
    std::string error() const override { return isDone() ? m_Transfer->error : "not finished"; }
    std::vector<uint8_t> bytes() const override {
        return isDone() ? m_Transfer->body : std::vector<uint8_t>();
    }

private:
    std::shared_ptr<CurlHttpClient::Transfer> m_Transfer;
};

// Runs on the worker, perhaps many times per body. With a limit of 1000 and 900 bytes held, 100
// more are accepted and 101 end the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<CurlHttpClient::Transfer*>(user);
    const size_t n = size * count;
    // Counted here, not from the announced length: a server may send more than it announced.
    if (t.body.size() + n > t.limits.maxBytes) {
        t.overCap = true;
        return 0;  // makes curl end the transfer with a write error
    }
    t.body.insert(t.body.end(), data, data + n);
    return n;
}

// A nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, which Describe turns into its
// own message.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<CurlHttpClient::Transfer*>(user);
    const bool stop = t.cancelled.load(std::memory_order_acquire) ||
                      (t.quitting && t.quitting->load(std::memory_order_acquire));
    return stop ? 1 : 0;
}

// The lower clamp keeps zero or negative seconds from becoming 0, which curl takes as no limit or
// its default: 0 gives 1 ms, 2.5 gives 2500 ms.
long Milliseconds(double seconds) {
    return static_cast<long>(std::clamp(seconds, 0.001, 86400.0) * 1000.0);
}

// Nothing may write error or body after the store, since the caller may be reading them. A failed
// transfer drops its partial body.
void Finish(CurlHttpClient::Transfer& t, std::string error) {
    t.error = std::move(error);
    if (!t.error.empty()) t.body.clear();
    t.done.store(true, std::memory_order_release);
}

// overCap comes first because curl knows that case only as a general write error.
std::string Describe(const CurlHttpClient::Transfer& t, CURLcode code) {
    if (t.overCap) return "the answer is larger than " + std::to_string(t.limits.maxBytes) + " bytes";
    if (code == CURLE_ABORTED_BY_CALLBACK) return "the transfer was stopped";
    std::string text = curl_easy_strerror(code);
    if (t.errorBuffer[0] != '\0') text += std::string(" (") + t.errorBuffer + ")";
    return text;
}

bool Configure(CurlHttpClient::Transfer& t) {
    CURL* e = t.easy;
    const HttpLimits& l = t.limits;
    bool ok = true;
    // After one failed option the rest are skipped and the caller discards the handle.
    // curl_easy_setopt is variadic, so numbers must be passed in the exact type curl expects,
    // hence the long constants.
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(e, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, t.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, std::max(l.maxRedirects, 0L));
    set(CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(l.connectTimeoutSeconds));
    set(CURLOPT_TIMEOUT_MS, Milliseconds(l.totalTimeoutSeconds));
    set(CURLOPT_LOW_SPEED_LIMIT, std::max(l.lowSpeedBytesPerSecond, 1L));
    set(CURLOPT_LOW_SPEED_TIME, std::max(static_cast<long>(l.lowSpeedSeconds + 0.5), 1L));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(l.maxBytes));
    set(CURLOPT_WRITEFUNCTION, &OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &OnProgress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(&t));
    set(CURLOPT_ERRORBUFFER, t.errorBuffer);
    set(CURLOPT_PRIVATE, static_cast<void*>(&t));
    set(CURLOPT_USERAGENT, "tolm/" TOLM_VERSION);
    return ok;
}

}  // namespace

std::unique_ptr<HttpClient> MakeHttpClient() {
    return std::make_unique<CurlHttpClient>();
}

CurlHttpClient::CurlHttpClient() {
    static std::once_flag once;
    // Curl's global setup runs once per process, however many clients are made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_Multi = curl_multi_init();
    // Started last, as Run uses the multi handle at once. Without a handle there is no worker, and
    // Get answers with a finished error.
    if (m_Multi) m_Worker = std::thread([this] { Run(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard lock(m_Mutex);
        m_Quit = true;
    }
    // m_Quit ends the loop in Run, while this flag stops transfers from within OnProgress. Both
    // are set before the wake-up, and the join must precede the cleanup because the worker still
    // uses the multi handle.
    m_Quitting.store(true, std::memory_order_release);
    Wake();
    if (m_Worker.joinable()) m_Worker.join();
    if (m_Multi) curl_multi_cleanup(static_cast<CURLM*>(m_Multi));
}

void CurlHttpClient::Wake() {
    if (m_Multi) curl_multi_wakeup(static_cast<CURLM*>(m_Multi));
}

// Does not block on the network and does not return null: a refusal comes back as a finished
// download with an error.
std::unique_ptr<HttpDownload> CurlHttpClient::Get(const std::string& url, const HttpLimits& limits) {
    if (!IsHttpUrl(url))
        return std::make_unique<FinishedDownload>("only http and https downloads are allowed");
    if (!m_Multi) return std::make_unique<FinishedDownload>("the HTTP client could not start");
    auto transfer = std::make_shared<Transfer>();
    transfer->url = url;
    transfer->limits = limits;
    transfer->quitting = &m_Quitting;  // read by the worker only, which ends first
    {
        std::lock_guard lock(m_Mutex);
        m_Incoming.push_back(transfer);
    }
    // Should the worker have emptied the queue but not yet begun to poll, the wake-up still makes
    // that next poll return at once.
    Wake();
    return std::make_unique<CurlDownload>(std::move(transfer));
}

void CurlHttpClient::Run() {
    CURLM* multi = static_cast<CURLM*>(m_Multi);
    std::vector<std::shared_ptr<Transfer>> active;
    // The easy handle leaves the multi handle before it is freed, and Finish comes last so that
    // done is set only when curl has let go of the Transfer.
    auto drop = [&](Transfer& t, std::string error) {
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
        Finish(t, std::move(error));
    };
    for (;;) {
        std::vector<std::shared_ptr<Transfer>> incoming;
        {
            std::lock_guard lock(m_Mutex);
            if (m_Quit) break;
            // Swapped out so that the lock is not held while curl works and Get is not kept
            // waiting.
            incoming.swap(m_Incoming);
        }
        for (auto& t : incoming) {
            t->easy = curl_easy_init();
            if (!t->easy || !Configure(*t) || curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
                if (t->easy) curl_easy_cleanup(t->easy);
                t->easy = nullptr;
                Finish(*t, "the transfer could not be set up");
                continue;
            }
            active.push_back(std::move(t));
        }
        // Also catches a download cancelled while it was queued, before any of its traffic starts.
        std::erase_if(active, [&](const std::shared_ptr<Transfer>& t) {
            if (!t->cancelled.load(std::memory_order_acquire)) return false;
            drop(*t, "the transfer was stopped");
            return true;
        });
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            void* user = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &user);
            auto it = std::find_if(active.begin(), active.end(),
                                   [&](const std::shared_ptr<Transfer>& t) { return t.get() == user; });
            if (it == active.end()) continue;
            Transfer& t = **it;
            std::string error;
            if (message->data.result != CURLE_OK) {
                // The message must be read before drop, since removing the handle invalidates it.
                error = Describe(t, message->data.result);
            } else {
                long status = 0;
                curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
                // For curl a 404 is a completed transfer, so the status is tested here; Finish
                // then discards the error page.
                if (status < 200 || status > 299)
                    error = "the server answered with status " + std::to_string(status);
            }
            drop(t, std::move(error));
            active.erase(it);
        }
        // Bounded, so a cancelled download or a quit is seen within a tenth of a second.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    // Every transfer still gets its done flag, so a CurlDownload that outlives the client does not
    // wait forever; it reads only the shared Transfer.
    for (auto& t : active) drop(*t, "the transfer was stopped: the client is shutting down");
    std::lock_guard lock(m_Mutex);
    for (auto& t : m_Incoming) Finish(*t, "the transfer was stopped: the client is shutting down");
    m_Incoming.clear();
}

}  // namespace Tolm
