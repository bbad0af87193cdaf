// The searches for the placement that clears the most lines: the best-fit shape for a new tray
// and the suggestion among the pieces in the tray. Each candidate shape is tested against the
// board's own rules value, every anchor at once, and allocates nothing. The scan position of
// each placement (anchor column, row, then catalogue and angle order) decides between equal
// ones, so the result is the one the cell-by-cell rule finds.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/BoardState.h"
#include "core/GridTypes.h"
#include "supply/BlockSetting.h"

namespace Tolm {

class Board;

// The order of preference shared by both searches: more lines; with the same lines (at least
// one) fewer squares; an equal candidate found later loses. No line at all is never chosen.
constexpr bool IsBetterPlacement(int lines, int squares, int bestLines, int bestSquares) {
    return lines > bestLines || (lines == bestLines && lines >= 1 && squares < bestSquares);
}

struct BestFitResult {
    bool found = false;
    int32_t shapeId = -1;
    BlockAngle angle = BlockAngle::ANGLE_0;
    int x = -1, y = -1;
    int lines = 0;
    bool operator==(const BestFitResult&) const = default;
};

// footprints[i][a]: the footprint of records[i] at its a-th available angle.
using FitFootprints = std::vector<std::vector<Footprint>>;
FitFootprints BuildFitFootprints(std::span<const BlockSpawnData> records);

// Anchors column by column, rows within a column, skipping filled anchors; at each, the records
// that may be used for fitting in catalogue order, each at its angles in order.
BestFitResult FindBestFit(const BoardState& board, std::span<const BlockSpawnData> records,
                          const FitFootprints& footprints);

struct SuggestionResult {
    bool found = false;
    int slot = -1;
    int x = -1, y = -1;
    int lines = 0;
    int squares = 0;
    bool operator==(const SuggestionResult&) const = default;
};

// pieces[slot]: the relative coordinates of the tray piece, or null for an empty slot. Slots in
// order, then anchors as in FindBestFit.
SuggestionResult FindSuggestion(
    const BoardState& board, const std::array<const std::vector<GridCoordinate>*, TRAY_SLOT_COUNT>& pieces);

// The same two searches written cell by cell over the board's own line check, as the rule
// reads. Much slower; tests and benchmarks hold the fast searches against them.
BestFitResult ReferenceFindBestFit(Board& board, std::span<const BlockSpawnData> records);
SuggestionResult ReferenceFindSuggestion(
    Board& board, const std::array<const std::vector<GridCoordinate>*, TRAY_SLOT_COUNT>& pieces);

}  // namespace Tolm
