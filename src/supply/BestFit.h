// The searches for the placement that clears the most lines: the best-fit shape for a new tray
// and the suggestion among the pieces in the tray. They test candidates against a bit picture
// of the board taken once per search, so a candidate costs a few operations per row and
// allocates nothing.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/GridTypes.h"

namespace Tolm {

class Board;
struct BlockSpawnData;

// Which cells are filled: bit x of rows[y] and bit y of columns[x] for cell (x, y).
class BoardMask {
public:
    static constexpr uint16_t FULL_LINE = (1u << GRID_SIZE) - 1;

    // A cell the board does not have yet (before it is built) counts as filled: nothing fits.
    static BoardMask Of(const Board& board);

    bool IsFilled(int x, int y) const { return (m_Rows[size_t(y)] >> x) & 1u; }
    void Fill(int x, int y);
    uint16_t row(int y) const { return m_Rows[size_t(y)]; }
    int rowCount(int y) const { return m_RowCounts[size_t(y)]; }
    int columnCount(int x) const { return m_ColumnCounts[size_t(x)]; }

private:
    std::array<uint16_t, GRID_SIZE> m_Rows{};
    std::array<uint8_t, GRID_SIZE> m_RowCounts{};
    std::array<uint8_t, GRID_SIZE> m_ColumnCounts{};
};

// A shape's offsets as bit rows over its bounding box.
struct Footprint {
    static constexpr uint8_t NO_SQUARE = 0xFF;  // a row or column of the box the shape leaves empty

    int8_t minX = 0, minY = 0;
    uint8_t width = 0, height = 0;
    int squareCount = 0;      // the number of offsets, as the order of preference counts them
    bool searchable = false;  // false for more than MAX_BLOCK_SQUARES offsets or a box wider than the board
    std::array<uint16_t, GRID_SIZE> rowBits{};       // bit (x - minX) of row (y - minY)
    std::array<uint8_t, GRID_SIZE> rowSquares{};     // squares per box row, NO_SQUARE for none
    std::array<uint8_t, GRID_SIZE> columnSquares{};  // squares per box column, NO_SQUARE for none

    static Footprint Of(std::span<const GridCoordinate> offsets);
};

// The lines completed by the footprint with its anchor square on cell (x, y), or -1 when one of
// its squares is off the board or on a filled cell.
inline int PlacementLines(const BoardMask& board, const Footprint& shape, int x, int y) {
    const int left = x + shape.minX, bottom = y + shape.minY;
    if (left < 0 || bottom < 0 || left + shape.width > GRID_SIZE || bottom + shape.height > GRID_SIZE)
        return -1;
    for (int r = 0; r < shape.height; ++r)
        if (board.row(bottom + r) & uint16_t(shape.rowBits[size_t(r)] << left)) return -1;
    int lines = 0;
    for (int r = 0; r < shape.height; ++r)
        lines += (board.rowCount(bottom + r) + shape.rowSquares[size_t(r)] == GRID_SIZE) ? 1 : 0;
    for (int c = 0; c < shape.width; ++c)
        lines += (board.columnCount(left + c) + shape.columnSquares[size_t(c)] == GRID_SIZE) ? 1 : 0;
    return lines;
}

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
BestFitResult FindBestFit(const BoardMask& board, std::span<const BlockSpawnData> records,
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
SuggestionResult FindSuggestion(const BoardMask& board,
                                const std::array<const std::vector<GridCoordinate>*, 3>& pieces);

// The same two searches written cell by cell over the board's own line check, as the rule
// reads. Much slower; tests and benchmarks hold the fast searches against them.
BestFitResult ReferenceFindBestFit(Board& board, std::span<const BlockSpawnData> records);
SuggestionResult ReferenceFindSuggestion(Board& board,
                                         const std::array<const std::vector<GridCoordinate>*, 3>& pieces);

}  // namespace Tolm
