// Opening a link with the system.
#pragma once
#include <string_view>

namespace Tolm {

// Opens a link with the system after the link gate; false when refused or it failed.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual bool OpenUrl(std::string_view url) = 0;
};

}  // namespace Tolm
