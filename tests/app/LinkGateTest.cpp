// Every link passes the gate before the system opener, which would take options and local files.
#include "platform/standins/LinkGate.h"

#include <gtest/gtest.h>

#include "engine/Logger.h"

namespace Tolm {
namespace {

TEST(LinkGate, OnlyPlainWebAndStoreLinksPass) {
    // opened is the address expected to come out of the gate; it is compared only when allowed is
    // true.
    struct Case {
        std::string url;
        bool allowed;
        std::string opened;
    };
    // Web links come out unchanged, capitals included, while a store details link is rewritten to
    // its https page with the whole query kept. The NUL case passes its length, 24, because a
    // plain literal would end at the NUL and look like a good link. The last two cases sit on the
    // length limit: the prefix has 20 characters, so 2028 more make 2048 and pass, and one more is
    // refused.
    const Case cases[] = {
        {"https://example.org/privacy", true, "https://example.org/privacy"},
        {"http://example.org/a?b=c&d=e", true, "http://example.org/a?b=c&d=e"},
        {"HTTPS://EXAMPLE.ORG/", true, "HTTPS://EXAMPLE.ORG/"},
        {"market://details?id=org.tolm.game", true,
         "https://play.google.com/store/apps/details?id=org.tolm.game"},
        {"market://details?id=org.tolm.game&referrer=rate", true,
         "https://play.google.com/store/apps/details?id=org.tolm.game&referrer=rate"},
        {"market://search?q=puzzle", false, ""},
        {"market://details?id=", false, ""},
        {"file:///etc/passwd", false, ""},
        {"javascript:alert(1)", false, ""},
        {"ftp://example.org/", false, ""},
        {"https:///etc/passwd", false, ""},
        {"https://", false, ""},
        {"-https://example.org", false, ""},
        {"--version", false, ""},
        {"https://example.org/a b", false, ""},
        {"https://example.org/\ttab", false, ""},
        {"https://example.org/\nnext", false, ""},
        {std::string("https://example.org/\0nul", 24), false, ""},
        {"https://example.org/\x7f", false, ""},
        {"https://exämple.org/", false, ""},
        {"example.org", false, ""},
        {"", false, ""},
        {"https://example.org/" + std::string(2048 - 20, 'a'), true,
         "https://example.org/" + std::string(2028, 'a')},
        {"https://example.org/" + std::string(2048 - 19, 'a'), false, ""},
    };
    for (const auto& c : cases) {
        const LinkDecision decision = CheckLink(c.url);
        EXPECT_EQ(decision.allowed, c.allowed) << c.url.substr(0, 60);
        if (c.allowed) {
            EXPECT_EQ(decision.url, c.opened);
        } else {
            // A refusal must carry a reason. The address is cut to 60 characters to keep the
            // message for the 2048-character cases readable.
            EXPECT_FALSE(decision.reason.empty()) << c.url.substr(0, 60);
        }
    }
}

TEST(LinkGate, RefusedLinksAreLoggedAndNeverReachTheOpener) {
    std::vector<std::string> opened;
    // The callback stands in for the system opener and records what gets through the gate, which
    // is the rewritten address and not the one passed in.
    GatedLinkOpener opener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Logger::ScopedCapture log;
    EXPECT_FALSE(opener.OpenUrl("file:///home/me/.ssh/id_rsa"));
    EXPECT_FALSE(opener.OpenUrl("https://example.org/\nforged log line"));
    EXPECT_TRUE(opener.OpenUrl("market://details?id=org.tolm.game"));
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://play.google.com/store/apps/details?id=org.tolm.game"}));
    // Two refusals give two entries, and the allowed link adds none. This has to be an ASSERT
    // because entry 1 is indexed next.
    ASSERT_EQ(log.errors().size(), 2u);
    EXPECT_NE(log.errors()[1].find("\\x0a"), std::string::npos)
        << "control characters are escaped in the log";
    // The raw newline must be gone as well, so that a link cannot split its log entry into two
    // lines.
    EXPECT_EQ(log.errors()[1].find('\n'), std::string::npos);
}

TEST(LinkGate, AnOpenerFailureIsReportedNotSwallowed) {
    // The link itself passes the gate, so the false can only come from the callback; it must reach
    // the caller and also leave a log entry.
    GatedLinkOpener opener([](const std::string&) { return false; });
    Logger::ScopedCapture log;
    EXPECT_FALSE(opener.OpenUrl("https://example.org/"));
    EXPECT_TRUE(log.Contains("could not open"));
}

}  // namespace
}  // namespace Tolm
