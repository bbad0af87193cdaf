// The tutorial's overlay as an editor would author it: the dimming layers, the frame around the
// target cells, the step's line and the pointing hand with its ring.
#pragma once

namespace Tolm {

class Board;
class Engine;
class TutorialController;

TutorialController* BuildTutorial(Engine& engine, Board* board);

}  // namespace Tolm
