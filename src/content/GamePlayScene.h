// The gameplay scene as an editor would author it: camera, board and cells, tray, header,
// and the game controller with its references.
#pragma once
#include <array>

#include "content/TileArt.h"
#include "base/BaseBehaviour.h"

namespace Tolm {

class Scene;

// Holds the scene's data assets (the three art sets) for as long as the scene lives.
class GameArtLibrary final : public BaseBehaviour {
public:
    std::array<TileArtSet, 3> artSets;
};

void BuildGamePlay(Scene& scene);

}  // namespace Tolm
