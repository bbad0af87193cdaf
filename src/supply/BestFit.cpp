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
    // The box holds the anchor as well: the searches skip anchors whose own cell is filled.
    int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const GridCoordinate& o : offsets) {
        minX = std::min<int64_t>(minX, o.x), maxX = std::max<int64_t>(maxX, o.x);
        minY = std::min<int64_t>(minY, o.y), maxY = std::max<int64_t>(maxY, o.y);
    }
    if (maxX - minX >= GRID_SIZE || maxY - minY >= GRID_SIZE) return shape;  // never on the board
    shape.minX = int8_t(minX);
    shape.minY = int8_t(minY);
    shape.width = uint8_t(maxX - minX + 1);
    shape.height = uint8_t(maxY - minY + 1);

    std::array<uint16_t, GRID_SIZE> rowBits{}, columnBits{};
    auto check = [&](int64_t x, int64_t y) {
        const uint16_t bit = uint16_t(1u << (x - minX));
        if (rowBits[size_t(y - minY)] & bit) return false;
        rowBits[size_t(y - minY)] |= bit;
        columnBits[size_t(x - minX)] |= uint16_t(1u << (y - minY));
        shape.checkX[shape.checkCount] = uint8_t(x - minX);
        shape.checkY[shape.checkCount] = uint8_t(y - minY);
        ++shape.checkCount;
        return true;
    };
    for (const GridCoordinate& o : offsets) check(o.x, o.y);
    // Lines count distinct cells, as the board's line check sees them; the anchor alone covers none.
    for (int i = 0; i < GRID_SIZE; ++i) {
        const int inRow = std::popcount(rowBits[size_t(i)]);
        const int inColumn = std::popcount(columnBits[size_t(i)]);
        shape.rowSquares[size_t(i)] = inRow ? uint8_t(inRow) : NO_SQUARE;
        shape.columnSquares[size_t(i)] = inColumn ? uint8_t(inColumn) : NO_SQUARE;
    }
    check(0, 0);
    shape.searchable = true;
    return shape;
}

namespace {

// Calls onFit(x, y, lines) for every anchor at which every square of the shape lands on an
// empty cell and the anchor's own cell is empty, in no particular order.
template <class OnFit>
void ForEachFit(const BoardMask& board, const Footprint& shape, OnFit&& onFit) {
    if (!shape.searchable) return;
    const uint16_t lefts = uint16_t((1u << (GRID_SIZE + 1 - shape.width)) - 1);
    for (int bottom = 0; bottom + shape.height <= GRID_SIZE; ++bottom) {
        // Bit `left` stays set while the box placed with its corner at (left, bottom) has room.
        uint16_t room = lefts;
        for (int i = 0; i < shape.checkCount && room; ++i)
            room &= uint16_t(board.emptyRow(bottom + shape.checkY[size_t(i)]) >> shape.checkX[size_t(i)]);
        if (!room) continue;
        int rowLines = 0;
        for (int r = 0; r < shape.height; ++r)
            rowLines += (board.rowCount(bottom + r) + shape.rowSquares[size_t(r)] == GRID_SIZE) ? 1 : 0;
        while (room) {
            const int left = std::countr_zero(room);
            room &= uint16_t(room - 1);
            int lines = rowLines;
            for (int c = 0; c < shape.width; ++c)
                lines += (board.columnCount(left + c) + shape.columnSquares[size_t(c)] == GRID_SIZE) ? 1 : 0;
            onFit(left - shape.minX, bottom - shape.minY, lines);
        }
    }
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
            byAngle.push_back(Footprint::Of(record.GetChildrenCoordinatesByAngle(angle)));
    }
    return footprints;
}

BestFitResult FindBestFit(const BoardMask& board, std::span<const BlockSpawnData> records,
                          const FitFootprints& footprints) {
    const size_t recordCount = std::min(records.size(), footprints.size());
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
            ForEachFit(board, shape, [&](int x, int y, int lines) {
                const int64_t position = int64_t(x * GRID_SIZE + y) * candidateCount + candidate;
                if (best.Offer(lines, shape.squareCount, position))
                    result = {true, record.id, record.availableAngles[a], x, y, lines};
            });
        }
    }
    return result;
}

SuggestionResult FindSuggestion(const BoardMask& board, const Pieces& pieces) {
    SuggestionResult result;
    Best best;
    for (int slot = 0; slot < int(pieces.size()); ++slot) {
        if (!pieces[size_t(slot)]) continue;
        const Footprint shape = Footprint::Of(*pieces[size_t(slot)]);
        ForEachFit(board, shape, [&](int x, int y, int lines) {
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
