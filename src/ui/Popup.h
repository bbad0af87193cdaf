// A managed message popup: its text is written when it shows, and its body pops up from zero.
#pragma once
#include <string>

#include "ui/ScreenManager.h"

namespace Tolm {
class Text;
}

namespace Tolm::ScreenMgr {

class Popup : public BaseScreen {
public:
    static constexpr float POP_SECONDS = 0.25f;

    std::string Message;
    Text* textMessage = nullptr;

protected:
    void OnShow() override;
    void OnAnimationIn() override;
};

}  // namespace Tolm::ScreenMgr
