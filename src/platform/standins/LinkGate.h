// The one check every link passes before the system opener sees it: the opener takes anything,
// including options and local files, so only plain web and store links get through.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Links.h"

namespace Tolm {

inline constexpr size_t MAX_LINK_LENGTH = 2048;

struct LinkDecision {
    bool allowed = false;
    std::string url;     // what to open: a store link becomes its https page
    std::string reason;  // why it was refused
};

LinkDecision CheckLink(std::string_view url);

// Opens gated links through `open` (SDL_OpenURL in a window); without one, links are only logged.
class GatedLinkOpener final : public LinkOpener {
public:
    using Opener = std::function<bool(const std::string& url)>;
    explicit GatedLinkOpener(Opener open = {}) : m_Open(std::move(open)) {}
    bool OpenUrl(std::string_view url) override;
    const std::vector<std::string>& opened() const { return m_Opened; }

private:
    Opener m_Open;
    std::vector<std::string> m_Opened;
};

}  // namespace Tolm
