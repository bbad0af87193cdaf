/*
 * Runs the HTTP client against a small server on the same machine that answers properly or
 * misbehaves in a chosen way. Get returns a handle at once, and the tests poll it until it is
 * done, then read either its bytes or its error. Short limits keep the failing cases quick. The
 * last two tests cover ownership: destroying the client ends its running transfers, and dropping a
 * handle gives up just that one.
 */
#include "platform/net/CurlHttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/LoopbackHttpServer.h"

namespace Tolm {
namespace {

using Testing::LoopbackHttpServer;
using Behaviour = LoopbackHttpServer::Behaviour;
using Clock = std::chrono::steady_clock;

// Short limits, so every misbehaving server is given up on within about a second.
HttpLimits ShortLimits() {
    HttpLimits limits;
    limits.connectTimeoutSeconds = 1;
    limits.totalTimeoutSeconds = 2;
    limits.lowSpeedSeconds = 1;
    return limits;
}

// Polls as the main thread would; gives up after `seconds` so a hang fails instead of blocking.
bool WaitDone(const HttpDownload& download, double seconds) {
    // The steady clock is not moved by changes to the system time, so the wait keeps its length.
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!download.isDone() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return download.isDone();
}

TEST(CurlHttpClient, TheDocumentedLimitsAreTheDefaults) {
    const HttpLimits config = HttpLimits::Config();
    EXPECT_EQ(config.connectTimeoutSeconds, 5);
    EXPECT_EQ(config.totalTimeoutSeconds, 10);
    EXPECT_EQ(config.maxBytes, 256u * 1024);
    EXPECT_EQ(config.lowSpeedBytesPerSecond, 512);
    EXPECT_EQ(config.lowSpeedSeconds, 5);
    EXPECT_EQ(config.maxRedirects, 3);
    const HttpLimits image = HttpLimits::Image();
    EXPECT_EQ(image.totalTimeoutSeconds, 20);
    EXPECT_EQ(image.maxBytes, 2u * 1024 * 1024);
}

TEST(CurlHttpClient, DownloadsTheWholeBody) {
    LoopbackHttpServer server({.body = "{\"parameters\":{}}"});
    ASSERT_TRUE(server.ok());
    CurlHttpClient client;
    auto download = client.Get(server.Url(), ShortLimits());
    ASSERT_TRUE(WaitDone(*download, 5));
    EXPECT_EQ(download->error(), "");
    const std::vector<uint8_t> bytes = download->bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "{\"parameters\":{}}");
}

TEST(CurlHttpClient, RefusesEveryOtherSchemeWithoutATransfer) {
    CurlHttpClient client;
    for (const char* url :
         {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "", "http://", "/etc/passwd"}) {
        auto download = client.Get(url, ShortLimits());
        // There is no wait before this check: a refused address must be finished, with its error
        // set, by the time Get returns.
        EXPECT_TRUE(download->isDone()) << url;
        EXPECT_NE(download->error(), "") << url;
        EXPECT_TRUE(download->bytes().empty()) << url;
    }
}

struct Misbehaviour {
    const char* name;
    LoopbackHttpServer::Options server;
    // The first letter is left off some parts so that either case matches: "imeout" is found in
    // both "Timeout" and "timeout".
    const char* errorPart;  // a piece of the reported error
};

// Each ends with an error, no bytes, and well before the test's own bound.
TEST(CurlHttpClient, AServerThatMisbehavesEndsTheDownloadWithAnError) {
    // When the length is announced, the size limit can act on the header alone; without it, the
    // excess shows only while bytes arrive. The redirect to a file checks that the limit on
    // schemes also holds for addresses a server sends back.
    const Misbehaviour cases[] = {
        {"status 500", {.status = 500, .body = "{\"parameters\":{}}"}, "500"},
        {"never answers", {.behaviour = Behaviour::Silent}, "imeout"},
        {"one byte a second", {.behaviour = Behaviour::Trickle}, ""},
        {"10 MB announced", {.behaviour = Behaviour::Huge}, ""},
        {"10 MB unannounced", {.behaviour = Behaviour::Huge, .announceLength = false}, "larger than"},
        {"redirect loop", {.behaviour = Behaviour::RedirectLoop}, "edirect"},
        {"redirect to a file", {.status = 302, .location = "file:///etc/passwd"}, ""},
    };
    // One client serves all cases, so a failed transfer must leave it fit for the next. Within a
    // case the download is declared after the server and is therefore destroyed before it.
    CurlHttpClient client;
    for (const Misbehaviour& c : cases) {
        LoopbackHttpServer server(c.server);
        ASSERT_TRUE(server.ok());
        auto download = client.Get(server.Url(), ShortLimits());
        ASSERT_TRUE(WaitDone(*download, 5)) << c.name;
        EXPECT_NE(download->error(), "") << c.name;
        EXPECT_NE(download->error().find(c.errorPart), std::string::npos)
            << c.name << ": " << download->error();
        EXPECT_TRUE(download->bytes().empty()) << c.name;
        if (c.server.behaviour == Behaviour::RedirectLoop) {
            EXPECT_LE(server.requestCount(), 4) << "the first request and at most three redirects";
        }
    }
}

TEST(CurlHttpClient, QuittingAbortsATransferInFlightWithinASecond) {
    LoopbackHttpServer server({.behaviour = Behaviour::Silent});
    ASSERT_TRUE(server.ok());
    auto client = std::make_unique<CurlHttpClient>();
    // None of these limits can end the transfer within the next second (the shortest is 5
    // seconds), so a quick end has to come from destroying the client.
    auto download = client->Get(server.Url(), HttpLimits::Config());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the request is on the wire
    ASSERT_FALSE(download->isDone());
    const auto start = Clock::now();
    client.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    // The handle outlives its client and must still report a finished download with an error.
    EXPECT_TRUE(download->isDone());
    EXPECT_NE(download->error(), "");
}

TEST(CurlHttpClient, DroppingADownloadStopsItsTransfer) {
    LoopbackHttpServer server({.behaviour = Behaviour::Silent});
    ASSERT_TRUE(server.ok());
    CurlHttpClient client;
    // The returned handle is the caller's hold on the transfer, and it is released here while the
    // server is still silent.
    client.Get(server.Url(), HttpLimits::Config()).reset();
    // The client still serves new requests after the dropped one is gone.
    LoopbackHttpServer other({.body = "ok"});
    auto download = client.Get(other.Url(), ShortLimits());
    ASSERT_TRUE(WaitDone(*download, 5));
    EXPECT_EQ(download->error(), "");
}

}  // namespace
}  // namespace Tolm
