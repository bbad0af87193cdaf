// The tray of three pieces below the board; deals them by the spawn rule of the turn.
#pragma once
#include "ui/BaseBehaviour.h"

namespace Tolm {

class BlockSpawner final : public BaseBehaviour {};

}  // namespace Tolm
