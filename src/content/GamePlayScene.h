// The gameplay scene as an editor would author it: camera, board and cells, tray, header,
// and the game controller with its references.
#pragma once
#include <array>

#include "content/TileArt.h"
#include "base/BaseBehaviour.h"
#include "engine/Handle.h"

namespace Tolm {

class GUIPausePopup;
class Scene;

// Holds the scene's data assets (the three art sets) for as long as the scene lives. The set on the
// board is painted when first drawn; the other two, which the pause popup and the menu preview, one
// a frame once the game has run a moment, so that neither the start nor the popup's first frame
// waits for them. Then the pause popup's look when open goes to the platform, which may prepare
// it at the window's size while the game idles, and it stops updating.
class GameArtLibrary final : public BaseBehaviour {
public:
    static constexpr int WARM_UP_AFTER_FRAMES = 30;

    std::array<TileArtSet, 3> artSets;
    Handle<GUIPausePopup> pausePopup;

    void Update() override;

private:
    int m_Frames = 0;
};

void BuildGamePlay(Scene& scene);

}  // namespace Tolm
