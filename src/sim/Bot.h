// The players of the simulator. Each picks the next placement for a tray with the board's own
// rules, deterministically, so a seed always gives the same game.
//   heuristic: the placement that clears the most lines; then the one that leaves the fewest
//              isolated empty cells (no empty neighbour left, right, above or below: only a
//              single square fits there); then the most open board (pairs of neighbouring
//              empty cells); then the first in scan order (slot, then row, then column).
//   first-fit: the first slot whose piece fits, at the first cell from the bottom left.
#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "core/BoardState.h"
#include "core/GridTypes.h"

namespace Tolm::Sim {

enum class BotKind { Heuristic, FirstFit };

std::optional<BotKind> BotByName(std::string_view name);
std::string_view BotName(BotKind bot);
// "heuristic, first-fit": for messages.
std::string_view BotNames();

// A placement: the tray slot and the cell of the piece's anchor square (its offset (0, 0)).
struct BotMove {
    int slot = -1;
    int x = -1, y = -1;
    bool operator==(const BotMove&) const = default;
};

// tray[slot]: the footprint of the piece in that slot, null for an empty slot. None when no
// piece fits anywhere.
using TrayFootprints = std::array<const Footprint*, TRAY_SLOT_COUNT>;
std::optional<BotMove> ChooseMove(BotKind bot, const BoardState& board, const TrayFootprints& tray);

// The heuristic's measures of a board, exposed for tests.
int IsolatedEmptyCells(CellBits filled);
int OpenPairs(CellBits filled);

}  // namespace Tolm::Sim
