#include "supply/BestFit.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "core/Board.h"
#include "core/GridElement.h"
#include "supply/BlockSetting.h"

namespace Tolm {

namespace {

using Pieces = std::array<const std::vector<GridCoordinate>*, TRAY_SLOT_COUNT>;

// The cells of one candidate for the board's line check: a fixed array and a count.
struct CheckingCells {
    std::array<GridElement*, MAX_BLOCK_SQUARES> cells{};
    int count = 0;

    // Fills the cells under the offsets at anchor (x, y); false at the first one that is off the
    // board or filled.
    bool Take(const Board& board, std::span<const GridCoordinate> offsets, int x, int y) {
        count = 0;
        if (offsets.size() > cells.size()) return false;
        for (const GridCoordinate& offset : offsets) {
            GridElement* cell = board.GetElement(x + offset.x, y + offset.y);
            if (!cell || cell->isFilled()) return false;
            cells[size_t(count++)] = cell;
        }
        return true;
    }
};

}  // namespace

namespace {

// The searches' arrays hold MAX_BLOCK_SQUARES cells: a longer shape is never searched.
Footprint SearchFootprint(std::span<const GridCoordinate> offsets) {
    return offsets.size() > size_t(MAX_BLOCK_SQUARES) ? Footprint() : Footprint::Of(offsets);
}

// Calls onFit(x, y, lines) for every anchor at which every square of the shape lands on an
// empty cell and the anchor's own cell is empty, in no particular order.
// The board's filled cells per row and per column, counted once per search.
struct LineCounts {
    std::array<int, GRID_SIZE> rows{}, columns{};
    explicit LineCounts(const BoardState& board) {
        for (int i = 0; i < GRID_SIZE; ++i)
            rows[size_t(i)] = board.rowCount(i), columns[size_t(i)] = board.columnCount(i);
    }
};

template <class OnFit>
void ForEachFit(const BoardState& board, const LineCounts& counts, const Footprint& shape, OnFit&& onFit) {
    const CellBits corners = board.FittingCorners(shape);
    if (!corners) return;
    // A line through the box is complete when the board's cells and the shape's fill it.
    std::array<int, GRID_SIZE> rowLines{}, columnLines{};
    for (int bottom = 0; bottom + shape.height <= GRID_SIZE; ++bottom)
        for (int r = 0; r < shape.height; ++r)
            rowLines[size_t(bottom)] +=
                counts.rows[size_t(bottom + r)] + shape.rowSquares[size_t(r)] == GRID_SIZE;
    for (int left = 0; left + shape.width <= GRID_SIZE; ++left)
        for (int c = 0; c < shape.width; ++c)
            columnLines[size_t(left)] +=
                counts.columns[size_t(left + c)] + shape.columnSquares[size_t(c)] == GRID_SIZE;
    Cells::ForEach(corners, [&](int corner) {
        const GridCoordinate at = Cells::At(corner);
        const GridCoordinate anchor = shape.AnchorAt(corner);
        onFit(anchor.x, anchor.y, rowLines[size_t(at.y)] + columnLines[size_t(at.x)]);
    });
}

// The order of preference with the scan position as the last word: of two equal placements the
// one the cell-by-cell scan meets first wins, whatever order they are found in here.
struct Best {
    int lines = 0;
    int squares = 0;
    int64_t position = 0;

    bool Offer(int candidateLines, int candidateSquares, int64_t candidatePosition) {
        if (candidateLines < 1) return false;
        if (IsBetterPlacement(candidateLines, candidateSquares, lines, squares) ||
            (candidateLines == lines && candidateSquares == squares && candidatePosition < position)) {
            lines = candidateLines;
            squares = candidateSquares;
            position = candidatePosition;
            return true;
        }
        return false;
    }
};

}  // namespace

FitFootprints BuildFitFootprints(std::span<const BlockSpawnData> records) {
    FitFootprints footprints;
    footprints.reserve(records.size());
    for (const BlockSpawnData& record : records) {
        std::vector<Footprint>& byAngle = footprints.emplace_back();
        for (BlockAngle angle : record.availableAngles)
            byAngle.push_back(SearchFootprint(record.GetChildrenCoordinatesByAngle(angle)));
    }
    return footprints;
}

BestFitResult FindBestFit(const BoardState& board, std::span<const BlockSpawnData> records,
                          const FitFootprints& footprints) {
    const size_t recordCount = std::min(records.size(), footprints.size());
    const LineCounts counts(board);
    // Candidates are numbered in catalogue and angle order; the anchor comes first in the scan.
    int64_t candidateCount = 0;
    for (size_t i = 0; i < recordCount; ++i) candidateCount += int64_t(footprints[i].size());

    BestFitResult result;
    Best best;
    int64_t candidate = 0;
    for (size_t i = 0; i < recordCount; ++i) {
        const BlockSpawnData& record = records[i];
        const std::vector<Footprint>& byAngle = footprints[i];
        if (!record.canUseForFit) {
            candidate += int64_t(byAngle.size());
            continue;
        }
        const size_t angleCount = std::min(byAngle.size(), record.availableAngles.size());
        for (size_t a = 0; a < byAngle.size(); ++a, ++candidate) {
            if (a >= angleCount) continue;
            const Footprint& shape = byAngle[a];
            ForEachFit(board, counts, shape, [&](int x, int y, int lines) {
                const int64_t position = int64_t(x * GRID_SIZE + y) * candidateCount + candidate;
                if (best.Offer(lines, shape.squareCount, position))
                    result = {true, record.id, record.availableAngles[a], x, y, lines};
            });
        }
    }
    return result;
}

SuggestionResult FindSuggestion(const BoardState& board, const Pieces& pieces) {
    SuggestionResult result;
    Best best;
    const LineCounts counts(board);
    for (int slot = 0; slot < int(pieces.size()); ++slot) {
        if (!pieces[size_t(slot)]) continue;
        const Footprint shape = SearchFootprint(*pieces[size_t(slot)]);
        ForEachFit(board, counts, shape, [&](int x, int y, int lines) {
            const int64_t position = int64_t(slot) * GRID_IN_ROW_SIZE + x * GRID_SIZE + y;
            if (best.Offer(lines, shape.squareCount, position))
                result = {true, slot, x, y, lines, shape.squareCount};
        });
    }
    return result;
}

BestFitResult ReferenceFindBestFit(Board& board, std::span<const BlockSpawnData> records) {
    BestFitResult best;
    int bestSquares = 0;
    CheckingCells checking;
    const size_t recordCount = records.size();
    for (int x = 0; x < GRID_SIZE; ++x) {
        for (int y = 0; y < GRID_SIZE; ++y) {
            const GridElement* anchor = board.GetElement(x, y);
            if (!anchor || anchor->isFilled()) continue;
            for (size_t i = 0; i < recordCount; ++i) {
                const BlockSpawnData& record = records[i];
                if (!record.canUseForFit) continue;
                for (BlockAngle angle : record.availableAngles) {
                    const std::vector<GridCoordinate>& offsets = record.GetChildrenCoordinatesByAngle(angle);
                    if (!checking.Take(board, offsets, x, y)) continue;
                    int lines = 0;
                    board.CheckElementsCanBreak(checking.cells, checking.count, lines);
                    const int squares = int(offsets.size());
                    if (!IsBetterPlacement(lines, squares, best.lines, bestSquares)) continue;
                    best = {true, record.id, angle, x, y, lines};
                    bestSquares = squares;
                }
            }
        }
    }
    return best;
}

SuggestionResult ReferenceFindSuggestion(Board& board, const Pieces& pieces) {
    SuggestionResult best;
    CheckingCells checking;
    for (int slot = 0; slot < int(pieces.size()); ++slot) {
        if (!pieces[size_t(slot)]) continue;
        const std::vector<GridCoordinate>& offsets = *pieces[size_t(slot)];
        for (int x = 0; x < GRID_SIZE; ++x) {
            for (int y = 0; y < GRID_SIZE; ++y) {
                const GridElement* anchor = board.GetElement(x, y);
                if (!anchor || anchor->isFilled()) continue;
                if (!checking.Take(board, offsets, x, y)) continue;
                int lines = 0;
                board.CheckElementsCanBreak(checking.cells, checking.count, lines);
                const int squares = int(offsets.size());
                if (!IsBetterPlacement(lines, squares, best.lines, best.squares)) continue;
                best = {true, slot, x, y, lines, squares};
            }
        }
    }
    return best;
}

}  // namespace Tolm
