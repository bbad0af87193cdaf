// The 10 × 10 grid's rules as a plain value: which cells are filled and with which colour, where
// a shape fits, which rows and columns a placement completes, and the colour count. It needs no
// engine, so the board, the spawner's searches, tools and fuzzers all use the same rules; it is
// about 120 bytes and cheap to copy.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "core/GridTypes.h"

namespace Tolm {

// One bit per cell, bit y * 10 + x for cell (x, y): a row is ten neighbouring bits, so a single
// shift moves a whole picture of cells by a column or a row and every anchor is tested at once.
// The compilers of every 64-bit target we build for have this type.
__extension__ typedef unsigned __int128 CellBits;

namespace Cells {

inline constexpr CellBits ROW = (CellBits(1) << GRID_SIZE) - 1;  // row 0
inline constexpr CellBits ALL = (CellBits(1) << GRID_IN_ROW_SIZE) - 1;
inline constexpr std::array<CellBits, GRID_SIZE> COLUMNS = [] {
    std::array<CellBits, GRID_SIZE> columns{};
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y) columns[size_t(x)] |= CellBits(1) << (y * GRID_SIZE + x);
    return columns;
}();

inline constexpr std::array<CellBits, GRID_SIZE> ROWS = [] {
    std::array<CellBits, GRID_SIZE> rows{};
    for (int y = 0; y < GRID_SIZE; ++y) rows[size_t(y)] = ROW << (y * GRID_SIZE);
    return rows;
}();

constexpr CellBits Column(int x) {
    return COLUMNS[size_t(x)];
}
constexpr CellBits Row(int y) {
    return ROWS[size_t(y)];
}
constexpr int Index(int x, int y) {
    return y * GRID_SIZE + x;
}
constexpr CellBits Bit(int x, int y) {
    return CellBits(1) << Index(x, y);
}
constexpr bool Inside(int x, int y) {
    return x >= 0 && x < GRID_SIZE && y >= 0 && y < GRID_SIZE;
}
constexpr int Count(CellBits bits) {
    return std::popcount(uint64_t(bits)) + std::popcount(uint64_t(bits >> 64));
}
// The index of the lowest set bit; the bits must not be zero.
constexpr int Lowest(CellBits bits) {
    return uint64_t(bits) ? std::countr_zero(uint64_t(bits)) : 64 + std::countr_zero(uint64_t(bits >> 64));
}
constexpr GridCoordinate At(int index) {
    return {index % GRID_SIZE, index / GRID_SIZE};
}
constexpr uint16_t RowOf(CellBits bits, int y) {
    return uint16_t((bits >> (y * GRID_SIZE)) & ROW);
}

// Calls visit(index) for each set bit, lowest first: rows bottom to top, each left to right.
// Each 64-bit half on its own, so no step shifts or tests the whole 128 bits.
template <class Visit>
constexpr void ForEach(CellBits bits, Visit&& visit) {
    for (uint64_t low = uint64_t(bits); low; low &= low - 1) visit(std::countr_zero(low));
    for (uint64_t high = uint64_t(bits >> 64); high; high &= high - 1) visit(64 + std::countr_zero(high));
}

}  // namespace Cells

// A shape ready for the bit tests: its squares inside their bounding box, which also holds the
// anchor (0, 0) because an anchor whose own cell is filled is never tried.
struct Footprint {
    static constexpr uint8_t NO_SQUARE = 0xFF;

    int8_t minX = 0, minY = 0;  // the box's corner, relative to the anchor
    uint8_t width = 0, height = 0;
    int squareCount = 0;       // the number of offsets, as the order of preference counts them
    bool searchable = false;   // false for no offsets or a box larger than the board: fits nowhere
    CellBits squares = 0;      // the distinct squares, box corner at cell (0, 0)
    CellBits mustBeEmpty = 0;  // the squares and the anchor
    CellBits corners = 0;      // box corners that keep the whole box on the board
    // Distinct squares per box row and column, NO_SQUARE for none: a line through the box is
    // completed when the board's count plus these is a full line.
    std::array<uint8_t, GRID_SIZE> rowSquares{}, columnSquares{};

    static Footprint Of(std::span<const GridCoordinate> offsets);

    // The anchor of the placement whose box corner is the cell of `cornerIndex`.
    GridCoordinate AnchorAt(int cornerIndex) const {
        const GridCoordinate corner = Cells::At(cornerIndex);
        return {corner.x - minX, corner.y - minY};
    }
    // The squares placed with the anchor at (x, y); the placement must keep the box on the board.
    CellBits SquaresAt(int x, int y) const { return squares << Cells::Index(x + minX, y + minY); }
};

// The rows and columns a placement completes: bit y of `rows`, bit x of `columns`.
struct CompletedLines {
    uint16_t rows = 0;
    uint16_t columns = 0;
    int count() const { return std::popcount(rows) + std::popcount(columns); }
    bool HasRow(int y) const { return (rows >> y) & 1u; }
    bool HasColumn(int x) const { return (columns >> x) & 1u; }
    CellBits cells() const;
    bool operator==(const CompletedLines&) const = default;
};

class BoardState {
public:
    bool IsFilled(int x, int y) const {
        return Cells::Inside(x, y) && ((m_Filled >> Cells::Index(x, y)) & 1);
    }
    // None for an empty cell or one outside the board.
    std::optional<GridElementType> ColourAt(int x, int y) const;
    CellBits filled() const { return m_Filled; }
    int filledCount() const { return Cells::Count(m_Filled); }
    int rowCount(int y) const { return std::popcount(Cells::RowOf(m_Filled, y)); }
    int columnCount(int x) const { return Cells::Count(m_Filled & Cells::Column(x)); }

    // Cells outside the board are ignored.
    void Fill(int x, int y, GridElementType colour);
    void Clear(int x, int y);
    void Fill(CellBits cells, GridElementType colour);
    void Clear(CellBits cells);
    void ClearAll();

    // Box corners (bit index) at which every square and the anchor land on empty cells.
    CellBits FittingCorners(const Footprint& shape) const;
    bool FitsAnywhere(const Footprint& shape) const { return FittingCorners(shape) != 0; }
    bool FitsAnywhere(std::span<const GridCoordinate> offsets) const {
        return FitsAnywhere(Footprint::Of(offsets));
    }
    // The anchor of the only place where the shape fits; none when it fits nowhere or in two places.
    std::optional<GridCoordinate> OnlyPlace(const Footprint& shape) const;
    // Every square on the board on an empty cell, the anchor's cell empty too.
    bool FitsAt(std::span<const GridCoordinate> offsets, int x, int y) const;

    // The rows and columns through the covered cells that are complete once they are filled; a
    // full line that no covered cell crosses is not one of them.
    CompletedLines LinesCompletedBy(CellBits covered) const;
    // The same when the caller knows the rows and columns the covered cells lie in; inline, as
    // every hover of a dragged piece asks.
    CompletedLines CompletedAmong(CellBits covered, uint16_t rows, uint16_t columns) const {
        // A line is complete when none of its cells stays empty.
        const CellBits empty = ~(m_Filled | covered);
        CompletedLines lines;
        for (rows &= uint16_t(Cells::ROW); rows; rows &= uint16_t(rows - 1)) {
            const int y = std::countr_zero(rows);
            if (!(empty & Cells::Row(y))) lines.rows |= uint16_t(1u << y);
        }
        // The columns with an empty cell, all at once: the ten rows OR-ed onto the first, the
        // last five onto the first five, then rows 3 and 4 onto 0 and 1, then 1 and 2 onto 0.
        constexpr uint64_t FIVE_ROWS = (uint64_t(1) << (5 * GRID_SIZE)) - 1;
        uint64_t folded = uint64_t(empty | (empty >> (5 * GRID_SIZE))) & FIVE_ROWS;
        folded |= folded >> (3 * GRID_SIZE);
        folded |= (folded >> GRID_SIZE) | (folded >> (2 * GRID_SIZE));
        lines.columns = uint16_t(columns & ~folded & uint64_t(Cells::ROW));
        return lines;
    }

    // Adds each filled cell to its colour's count, creating the key for a colour not yet in it.
    void CountColours(std::map<GridElementType, int>& counts) const;

    bool operator==(const BoardState&) const = default;

private:
    CellBits m_Filled = 0;
    // By cell index, 0 where empty so that equal boards compare equal. Colours are 0 … 8.
    std::array<uint8_t, GRID_IN_ROW_SIZE> m_Colours{};
};

}  // namespace Tolm
