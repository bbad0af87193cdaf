/*
 * Runs a download through emscripten's Fetch API and offers it as an object to poll. Get allocates
 * a FetchState that the callbacks reach through userData and the returned FetchDownload owns.
 * Success, error, progress and the speed check all end a transfer through Finish, where the first
 * outcome wins, and the fetch itself is closed by isDone or the destructor. Speed is measured only
 * inside isDone, so a caller has to keep polling for the slow limit to work.
 */
#include "platform/web/FetchHttpClient.h"

#include <cstring>

#include <emscripten.h>
#include <emscripten/fetch.h>

#include "platform/net/HttpUrl.h"

namespace Tolm {

namespace {

// Kept on the heap so that its address, held by the fetch as userData, stays the same when
// ownership moves into the FetchDownload.
struct FetchState {
    HttpLimits limits;
    emscripten_fetch_t* fetch = nullptr;  // null once finished or aborted
    bool done = false;
    std::string error;
    std::vector<uint8_t> body;
    double started = 0;
    double slowSince = -1;  // when the transfer last fell below the slow limit
    uint64_t loaded = 0;
    uint64_t loadedAtCheck = 0;
    double lastCheck = 0;
};

// Records the outcome once. Callbacks never close the fetch (emscripten's fetch still uses it
// after they return): the next poll or the download's end does.
void Finish(FetchState& state, std::string error) {
    if (state.done) return;
    // A failed download has no bytes, even if a body had been gathered.
    if (!error.empty()) state.body.clear();
    state.error = std::move(error);
    state.done = true;
}

// Can be called repeatedly: the pointer is cleared on the first call, and later ones return at
// once.
void Close(FetchState& state) {
    if (!state.fetch) return;
    emscripten_fetch_t* fetch = state.fetch;
    state.fetch = nullptr;
    // StateOf gives null from here on, so a callback raised during the close would find nothing to
    // change.
    fetch->userData = nullptr;
    emscripten_fetch_close(fetch);  // aborts it when still running; no callback follows
}

// Null once the outcome is known: later callbacks change nothing.
FetchState* StateOf(emscripten_fetch_t* fetch) {
    auto* state = static_cast<FetchState*>(fetch->userData);
    return state && !state->done ? state : nullptr;
}

void OnSuccess(emscripten_fetch_t* fetch) {
    FetchState* state = StateOf(fetch);
    if (!state) return;
    if (fetch->status < 200 || fetch->status > 299) {
        Finish(*state, "the server answered with status " + std::to_string(fetch->status));
        return;
    }
    // Checked on the complete body as well, so the cap does not depend on a progress call having
    // seen the final size.
    if (uint64_t(fetch->numBytes) > state->limits.maxBytes) {
        Finish(*state, "the answer is larger than " + std::to_string(state->limits.maxBytes) + " bytes");
        return;
    }
    // Copied because closing the fetch frees its data, while bytes() must still work afterwards.
    state->body.assign(reinterpret_cast<const uint8_t*>(fetch->data),
                       reinterpret_cast<const uint8_t*>(fetch->data) + fetch->numBytes);
    Finish(*state, {});
}

void OnError(emscripten_fetch_t* fetch) {
    FetchState* state = StateOf(fetch);
    if (!state) return;
    // Status 0: the browser gave no answer (network, CORS, TLS, too many redirects, time-out).
    Finish(*state, fetch->status == 0 ? std::string("the transfer failed in the browser")
                                      : "the server answered with status " + std::to_string(fetch->status));
}

void OnProgress(emscripten_fetch_t* fetch) {
    FetchState* state = StateOf(fetch);
    if (!state) return;
    state->loaded = fetch->dataOffset + fetch->numBytes;
    // totalBytes is the announced size, so an answer that is too large is refused before it has
    // all arrived. It is 0 when the server announces none, and then only the received count
    // decides.
    if (fetch->totalBytes > state->limits.maxBytes || state->loaded > state->limits.maxBytes)
        Finish(*state, "the answer is larger than " + std::to_string(state->limits.maxBytes) + " bytes");
}

class FetchDownload final : public HttpDownload {
public:
    explicit FetchDownload(std::unique_ptr<FetchState> state) : m_State(std::move(state)) {}
    // Dropping the download cancels a running transfer; the state is still alive here because
    // members are destroyed after this body.
    ~FetchDownload() override { Close(*m_State); }
    bool isDone() const override {
        // Runs first so that a limit reached now is closed and reported by this same call.
        CheckSpeed();
        // Also a transfer a callback ended (over the cap) stops here, outside the callback.
        if (m_State->done) Close(*m_State);
        return m_State->done;
    }
    std::string error() const override { return m_State->error; }
    std::vector<uint8_t> bytes() const override { return m_State->body; }

private:
    // Polled with the frames: a transfer that stays below the slow limit for its time is ended.
    void CheckSpeed() const {
        FetchState& state = *m_State;
        if (state.done) return;
        const double now = emscripten_get_now() / 1000.0;
        if (now - state.started > state.limits.totalTimeoutSeconds) {
            Finish(state, "the transfer took longer than " +
                              std::to_string(int(state.limits.totalTimeoutSeconds)) + " s");
            return;
        }
        // Rates are taken over at least a second, so a short gap between two frames does not count
        // as a stall.
        if (now - state.lastCheck < 1.0) return;
        // For example, 3000 new bytes over 1.5 s give 2000 B/s.
        const double rate = double(state.loaded - state.loadedAtCheck) / (now - state.lastCheck);
        state.loadedAtCheck = state.loaded;
        state.lastCheck = now;
        if (rate >= double(state.limits.lowSpeedBytesPerSecond)) {
            // One interval at or above the limit forgets the slow time gathered so far.
            state.slowSince = -1;
        } else if (state.slowSince < 0) {
            // The clock starts at the end of the first slow interval. With a limit of 10 s and
            // checks each second, a transfer stalled from the start is marked at 1 s and ended at
            // 11 s.
            state.slowSince = now;
        } else if (now - state.slowSince >= state.limits.lowSpeedSeconds) {
            Finish(state, "the transfer was slower than " +
                              std::to_string(state.limits.lowSpeedBytesPerSecond) + " B/s for " +
                              std::to_string(int(state.limits.lowSpeedSeconds)) + " s");
        }
    }

    std::unique_ptr<FetchState> m_State;
};

}  // namespace

std::unique_ptr<HttpClient> MakeHttpClient() {
    return std::make_unique<FetchHttpClient>();
}

std::unique_ptr<HttpDownload> FetchHttpClient::Get(const std::string& url, const HttpLimits& limits) {
    auto state = std::make_unique<FetchState>();
    state->limits = limits;
    // A refused address still returns a download, already done with its error set, so callers need
    // no null check.
    if (!IsHttpUrl(url)) {
        state->error = "only http and https downloads are allowed";
        state->done = true;
        return std::make_unique<FetchDownload>(std::move(state));
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    // OnSuccess takes the body from fetch->data, which this flag makes the fetch fill.
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = unsigned(limits.totalTimeoutSeconds * 1000.0);
    attr.onsuccess = &OnSuccess;
    attr.onerror = &OnError;
    attr.onprogress = &OnProgress;
    attr.userData = state.get();
    // Set before the start, so the first rate covers the time since the request and not since
    // zero.
    state->started = state->lastCheck = emscripten_get_now() / 1000.0;
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    state->fetch = fetch;
    if (!fetch) {
        state->error = "the browser could not start the transfer";
        state->done = true;
    }
    return std::make_unique<FetchDownload>(std::move(state));
}

}  // namespace Tolm
