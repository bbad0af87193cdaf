// The searches for the placement that clears the most lines: the best-fit shape for a new tray
// and the suggestion among the pieces in the tray. Each candidate shape is tested against a bit
// picture of the board taken once per search, all anchors of a board row at once, and allocates
// nothing. The scan position of each placement (anchor column, row, then catalogue and angle
// order) decides between equal ones, so the result is the one the cell-by-cell rule finds.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/GridTypes.h"
#include "supply/BlockSetting.h"

namespace Tolm {

// The shape's squares plus its anchor, which the searches require to be empty too.
inline constexpr int MAX_SEARCH_CELLS = 11;

class Board;

// Which cells are filled: bit x of row(y) for cell (x, y), with counts per row and column.
class BoardMask {
public:
    static constexpr uint16_t FULL_LINE = (1u << GRID_SIZE) - 1;

    // A cell the board does not have yet (before it is built) counts as filled: nothing fits.
    static BoardMask Of(const Board& board);

    bool IsFilled(int x, int y) const { return (m_Rows[size_t(y)] >> x) & 1u; }
    void Fill(int x, int y);
    uint16_t row(int y) const { return m_Rows[size_t(y)]; }
    uint16_t emptyRow(int y) const { return uint16_t(~m_Rows[size_t(y)] & FULL_LINE); }
    int rowCount(int y) const { return m_RowCounts[size_t(y)]; }
    int columnCount(int x) const { return m_ColumnCounts[size_t(x)]; }

private:
    std::array<uint16_t, GRID_SIZE> m_Rows{};
    std::array<uint8_t, GRID_SIZE> m_RowCounts{};
    std::array<uint8_t, GRID_SIZE> m_ColumnCounts{};
};

// A shape's offsets laid out in their bounding box (which also holds the anchor square), for
// testing every anchor of a board row at once.
struct Footprint {
    static constexpr uint8_t NO_SQUARE = 0xFF;  // a row or column of the box the shape leaves empty

    int8_t minX = 0, minY = 0;  // the box's corner, relative to the anchor
    uint8_t width = 0, height = 0;
    int squareCount = 0;      // the number of offsets, as the order of preference counts them
    bool searchable = false;  // false for more than MAX_BLOCK_SQUARES offsets or a box wider than the board
    // The cells that must be empty: the offsets and the anchor, as positions in the box.
    uint8_t checkCount = 0;
    std::array<uint8_t, MAX_SEARCH_CELLS> checkX{}, checkY{};
    std::array<uint8_t, GRID_SIZE> rowSquares{};     // squares per box row, NO_SQUARE for none
    std::array<uint8_t, GRID_SIZE> columnSquares{};  // squares per box column, NO_SQUARE for none

    static Footprint Of(std::span<const GridCoordinate> offsets);
};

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
SuggestionResult FindSuggestion(
    const BoardMask& board, const std::array<const std::vector<GridCoordinate>*, TRAY_SLOT_COUNT>& pieces);

// The same two searches written cell by cell over the board's own line check, as the rule
// reads. Much slower; tests and benchmarks hold the fast searches against them.
BestFitResult ReferenceFindBestFit(Board& board, std::span<const BlockSpawnData> records);
SuggestionResult ReferenceFindSuggestion(
    Board& board, const std::array<const std::vector<GridCoordinate>*, TRAY_SLOT_COUNT>& pieces);

}  // namespace Tolm
