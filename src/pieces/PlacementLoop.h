// What the touch input tells the drag-and-place loop, and the one thing a piece asks of it. The
// game controller runs the loop; the scene assembly hands it in, so the pieces never reach it.
#pragma once
#include "engine/Math.h"

namespace Tolm {

class PlacementLoop {
public:
    // index: the tray slot under the finger, -1 when it pressed outside every slot.
    virtual void SelectBlock(int index, Vector3 worldPosition) = 0;
    virtual void MoveBlock(int index, Vector3 worldPosition) = 0;
    virtual void UnselectBlock(int index, Vector3 worldPosition, bool hasCanceled) = 0;
    // While the tutorial runs, pieces draw above its cover.
    virtual bool isOnTutorialMode() const = 0;

protected:
    ~PlacementLoop() = default;
};

}  // namespace Tolm
