// What the placement still running will clear. The board saves, and the score shows, the game as
// it will stand once those lines are gone, so a save taken meanwhile loses neither the lines nor
// their bonus. The game controller answers; the scene assembly hands it in.
#pragma once

namespace Tolm {

class GridElement;

class PendingClear {
public:
    virtual bool IsPendingClear(const GridElement* element) const = 0;
    virtual int pendingBonus() const = 0;

protected:
    ~PendingClear() = default;
};

}  // namespace Tolm
