#include "supply/BestFit.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "core/Board.h"
#include "core/GridElement.h"
#include "supply/BlockSetting.h"

namespace Tolm {

namespace {

using Pieces = std::array<const std::vector<GridCoordinate>*, 3>;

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

BoardMask BoardMask::Of(const Board& board) {
    BoardMask mask;
    for (int x = 0; x < GRID_SIZE; ++x) {
        for (int y = 0; y < GRID_SIZE; ++y) {
            const GridElement* cell = board.GetElement(x, y);
            if (!cell || cell->isFilled()) mask.Fill(x, y);
        }
    }
    return mask;
}

void BoardMask::Fill(int x, int y) {
    const uint16_t bit = uint16_t(1u << x);
    if (m_Rows[size_t(y)] & bit) return;
    m_Rows[size_t(y)] |= bit;
    ++m_RowCounts[size_t(y)];
    ++m_ColumnCounts[size_t(x)];
}

Footprint Footprint::Of(std::span<const GridCoordinate> offsets) {
    Footprint shape;
    shape.squareCount = int(offsets.size());
    if (offsets.empty() || offsets.size() > size_t(MAX_BLOCK_SQUARES)) return shape;
    int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
    for (const GridCoordinate& o : offsets) {
        minX = std::min(minX, o.x), maxX = std::max(maxX, o.x);
        minY = std::min(minY, o.y), maxY = std::max(maxY, o.y);
    }
    // Widths as 64-bit so that offsets far outside the board cannot overflow.
    if (int64_t(maxX) - minX >= GRID_SIZE || int64_t(maxY) - minY >= GRID_SIZE) return shape;
    shape.minX = int8_t(std::clamp(minX, -GRID_SIZE, GRID_SIZE));
    shape.minY = int8_t(std::clamp(minY, -GRID_SIZE, GRID_SIZE));
    if (shape.minX != minX || shape.minY != minY) return shape;  // off the board at every anchor
    shape.width = uint8_t(maxX - minX + 1);
    shape.height = uint8_t(maxY - minY + 1);
    std::array<uint16_t, GRID_SIZE> columnBits{};
    for (const GridCoordinate& o : offsets) {
        shape.rowBits[size_t(o.y - minY)] |= uint16_t(1u << (o.x - minX));
        columnBits[size_t(o.x - minX)] |= uint16_t(1u << (o.y - minY));
    }
    // Counted as distinct cells, as the board's line check sees them.
    for (int i = 0; i < GRID_SIZE; ++i) {
        const int inRow = std::popcount(shape.rowBits[size_t(i)]);
        const int inColumn = std::popcount(columnBits[size_t(i)]);
        shape.rowSquares[size_t(i)] = inRow ? uint8_t(inRow) : NO_SQUARE;
        shape.columnSquares[size_t(i)] = inColumn ? uint8_t(inColumn) : NO_SQUARE;
    }
    shape.searchable = true;
    return shape;
}

FitFootprints BuildFitFootprints(std::span<const BlockSpawnData> records) {
    FitFootprints footprints;
    footprints.reserve(records.size());
    for (const BlockSpawnData& record : records) {
        std::vector<Footprint>& byAngle = footprints.emplace_back();
        for (BlockAngle angle : record.availableAngles)
            byAngle.push_back(Footprint::Of(record.GetChildrenCoordinatesByAngle(angle)));
    }
    return footprints;
}

BestFitResult FindBestFit(const BoardMask& board, std::span<const BlockSpawnData> records,
                          const FitFootprints& footprints) {
    BestFitResult best;
    int bestSquares = 0;
    const size_t recordCount = std::min(records.size(), footprints.size());
    for (int x = 0; x < GRID_SIZE; ++x) {
        for (int y = 0; y < GRID_SIZE; ++y) {
            if (board.IsFilled(x, y)) continue;
            for (size_t i = 0; i < recordCount; ++i) {
                const BlockSpawnData& record = records[i];
                if (!record.canUseForFit) continue;
                const std::vector<Footprint>& byAngle = footprints[i];
                const size_t angleCount = std::min(byAngle.size(), record.availableAngles.size());
                for (size_t a = 0; a < angleCount; ++a) {
                    const Footprint& shape = byAngle[a];
                    if (!shape.searchable) continue;
                    const int lines = PlacementLines(board, shape, x, y);
                    if (lines < 0 || !IsBetterPlacement(lines, shape.squareCount, best.lines, bestSquares))
                        continue;
                    best = {true, record.id, record.availableAngles[a], x, y, lines};
                    bestSquares = shape.squareCount;
                }
            }
        }
    }
    return best;
}

SuggestionResult FindSuggestion(const BoardMask& board, const Pieces& pieces) {
    SuggestionResult best;
    for (int slot = 0; slot < int(pieces.size()); ++slot) {
        if (!pieces[size_t(slot)]) continue;
        const Footprint shape = Footprint::Of(*pieces[size_t(slot)]);
        if (!shape.searchable) continue;
        for (int x = 0; x < GRID_SIZE; ++x) {
            for (int y = 0; y < GRID_SIZE; ++y) {
                if (board.IsFilled(x, y)) continue;
                const int lines = PlacementLines(board, shape, x, y);
                if (lines < 0 || !IsBetterPlacement(lines, shape.squareCount, best.lines, best.squares))
                    continue;
                best = {true, slot, x, y, lines, shape.squareCount};
            }
        }
    }
    return best;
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
