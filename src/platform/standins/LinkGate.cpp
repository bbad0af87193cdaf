/*
 * Decides whether a link may be opened and in which form, then hands the approved form to the
 * opener. CheckLink does no I/O and returns either a URL or a reason; OpenUrl logs the outcome,
 * records approved links and calls the opener. The opener gets the URL from the decision, not the
 * caller's text, since a store link is rewritten on the way.
 */
#include "platform/standins/LinkGate.h"

#include <cctype>

#include "engine/Logger.h"

namespace Tolm {

namespace {

constexpr std::string_view STORE_DETAILS = "market://details?";
constexpr std::string_view STORE_PAGE = "https://play.google.com/store/apps/details?";

std::string Lowered(std::string_view text) {
    std::string out(text);
    // The cast matters: tolower is undefined for negative char values.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A refused link is written to the log; escape what could break or forge a log line.
std::string Printable(std::string_view text) {
    std::string out;
    // Cut to 200 input bytes; a newline comes out as the four characters \x0a.
    for (unsigned char c : text.substr(0, 200)) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            static constexpr char HEX[] = "0123456789abcdef";
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    if (text.size() > 200) out += "...";
    return out;
}

LinkDecision Refuse(std::string reason) {
    return {false, {}, std::move(reason)};
}

}  // namespace

LinkDecision CheckLink(std::string_view url) {
    if (url.empty()) return Refuse("empty link");
    if (url.size() > MAX_LINK_LENGTH) return Refuse("longer than 2048 characters");
    if (url.front() == '-') return Refuse("starts with '-'");
    // Runs before the scheme is cut out, so the scheme quoted in a later refusal is printable
    // ASCII.
    for (unsigned char c : url) {
        if (c >= 0x80) return Refuse("not ASCII");
        if (c < 0x20 || c == 0x7F) return Refuse("control character");
        if (c == ' ') return Refuse("contains a space");
    }
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos) return Refuse("no scheme");
    const std::string scheme = Lowered(url.substr(0, colon));
    const std::string_view rest = url.substr(colon + 1);
    if (scheme == "https" || scheme == "http") {
        if (!rest.starts_with("//") || rest.size() == 2 || rest[2] == '/') return Refuse("no host");
        return {true, std::string(url), {}};
    }
    if (scheme == "market") {
        const std::string lowered = Lowered(url.substr(0, STORE_DETAILS.size()));
        if (lowered != STORE_DETAILS) return Refuse("only store details links can be opened");
        // The prefix matched in full, so the URL is at least that long and this substr can't
        // throw.
        const std::string_view query = url.substr(STORE_DETAILS.size());
        if (!query.starts_with("id=") || query.size() == 3) return Refuse("store link without an id");
        std::string page = std::string(STORE_PAGE) + std::string(query);
        // The web prefix is 26 characters longer than the market one, so a 2030-character store
        // link passes the first length check but grows to 2056 and is refused here.
        if (page.size() > MAX_LINK_LENGTH) return Refuse("longer than 2048 characters");
        return {true, std::move(page), {}};
    }
    return Refuse("scheme '" + scheme + "' is not allowed");
}

bool GatedLinkOpener::OpenUrl(std::string_view url) {
    LinkDecision decision = CheckLink(url);
    if (!decision.allowed) {
        Logger::LogError("Link refused (" + decision.reason + "): " + Printable(url));
        return false;
    }
    Logger::Log("Opening link: " + decision.url);
    // Recorded before the opener runs, so the list also holds links the system then failed to
    // open.
    m_Opened.push_back(decision.url);
    if (!m_Open) return true;
    if (!m_Open(decision.url)) {
        Logger::LogError("The system could not open the link: " + decision.url);
        return false;
    }
    return true;
}

}  // namespace Tolm
