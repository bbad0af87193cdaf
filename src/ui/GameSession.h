// What the panels ask of the game: where it stands, a new game, the cell art set, and the touch
// input they switch off while they are open. The game controller answers; the scene assembly
// hands it to each panel, so the panels never reach the controller itself.
#pragma once
#include "core/GameTypes.h"

namespace Tolm {

class PlayerInput;

class GameSession {
public:
    virtual GameState state() const = 0;
    // False when refused: a new game is already starting, or the tutorial runs.
    virtual bool Replay(PreloadGameType type) = 0;
    virtual GridElementSettingVer gridElementSettingVer() const = 0;
    virtual void SetGridElementSettingVer(GridElementSettingVer ver) = 0;
    virtual PlayerInput* input() const = 0;

protected:
    ~GameSession() = default;
};

}  // namespace Tolm
