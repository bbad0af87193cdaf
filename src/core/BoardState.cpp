/*
 * Works out the placement rules on whole pictures of cells, one bit per cell. Footprint::Of turns
 * a list of offsets into masks once, FittingCorners tests those masks against every position of
 * the board together, and OnlyPlace turns a single surviving corner back into an anchor. FitsAt
 * asks the same question for one anchor straight from the offsets. The fill and clear methods
 * change the filled bits and the colours together, because the other methods read both as one
 * state.
 */
#include "core/BoardState.h"

#include <algorithm>

namespace Tolm {

namespace {

// REPEATED_ROWS[n]: bit 0 of each of the rows 0 … n − 1.
constexpr std::array<CellBits, GRID_SIZE + 1> REPEATED_ROWS = [] {
    std::array<CellBits, GRID_SIZE + 1> repeated{};
    for (int n = 1; n <= GRID_SIZE; ++n)
        repeated[size_t(n)] = repeated[size_t(n - 1)] | CellBits(1) << ((n - 1) * GRID_SIZE);
    return repeated;
}();

}  // namespace

// Offsets (0, 0), (1, 0), (0, 1) give a 2 × 2 box with bits 0, 1 and 10 set, two squares in box
// row 0 and one in row 1; the remaining rows hold NO_SQUARE.
Footprint Footprint::Of(std::span<const GridCoordinate> offsets) {
    Footprint shape;
    shape.squareCount = int(offsets.size());
    if (offsets.empty()) return shape;
    int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;  // the anchor (0, 0) is in the box
    for (const GridCoordinate& o : offsets) {
        minX = std::min<int64_t>(minX, o.x), maxX = std::max<int64_t>(maxX, o.x);
        minY = std::min<int64_t>(minY, o.y), maxY = std::max<int64_t>(maxY, o.y);
    }
    // Returning here leaves `searchable` false, so an oversized shape fits nowhere. Past this
    // check the box spans at most ten cells around the anchor, so the narrow casts below lose
    // nothing.
    if (maxX - minX >= GRID_SIZE || maxY - minY >= GRID_SIZE) return shape;
    shape.minX = int8_t(minX);
    shape.minY = int8_t(minY);
    shape.width = uint8_t(maxX - minX + 1);
    shape.height = uint8_t(maxY - minY + 1);
    std::array<uint8_t, GRID_SIZE> inRow{}, inColumn{};
    for (const GridCoordinate& o : offsets) {
        const int x = int(o.x - minX), y = int(o.y - minY);
        const CellBits bit = Cells::Bit(x, y);
        if (shape.squares & bit) continue;  // a repeated offset covers its cell once
        shape.squares |= bit;
        ++inRow[size_t(y)];
        ++inColumn[size_t(x)];
    }
    for (int i = 0; i < GRID_SIZE; ++i) {
        shape.rowSquares[size_t(i)] = inRow[size_t(i)] ? inRow[size_t(i)] : NO_SQUARE;
        shape.columnSquares[size_t(i)] = inColumn[size_t(i)] ? inColumn[size_t(i)] : NO_SQUARE;
    }
    shape.mustBeEmpty = shape.squares | Cells::Bit(int(-minX), int(-minY));
    // Every left that keeps the box's width on the board, in every row that leaves room for its height.
    const CellBits lefts = (CellBits(1) << (GRID_SIZE + 1 - shape.width)) - 1;
    // The product copies `lefts` into each allowed row; it has at most ten bits, so no copy runs
    // into the next. Width 3 and height 2 leave columns 0 to 7 in rows 0 to 8, 72 corners.
    shape.corners = lefts * REPEATED_ROWS[size_t(GRID_SIZE + 1 - shape.height)];
    shape.searchable = true;
    return shape;
}

CellBits CompletedLines::cells() const {
    CellBits out = 0;
    for (int i = 0; i < GRID_SIZE; ++i) {
        if (HasRow(i)) out |= Cells::ROW << (i * GRID_SIZE);
        if (HasColumn(i)) out |= Cells::Column(i);
    }
    return out;
}

std::optional<GridElementType> BoardState::ColourAt(int x, int y) const {
    // An empty cell stores 0, which is also a valid colour, so the filled bit has to decide first.
    if (!IsFilled(x, y)) return std::nullopt;
    return GridElementType(m_Colours[size_t(Cells::Index(x, y))]);
}

void BoardState::Fill(int x, int y, GridElementType colour) {
    if (!Cells::Inside(x, y)) return;
    m_Filled |= Cells::Bit(x, y);
    m_Colours[size_t(Cells::Index(x, y))] = uint8_t(colour);
}

void BoardState::Clear(int x, int y) {
    if (!Cells::Inside(x, y)) return;
    m_Filled &= ~Cells::Bit(x, y);
    m_Colours[size_t(Cells::Index(x, y))] = 0;
}

void BoardState::Fill(CellBits cells, GridElementType colour) {
    // The type has 28 bits beyond the last cell; left in, they would index past the end of
    // m_Colours.
    cells &= Cells::ALL;
    m_Filled |= cells;
    Cells::ForEach(cells, [&](int i) { m_Colours[size_t(i)] = uint8_t(colour); });
}

void BoardState::Clear(CellBits cells) {
    cells &= Cells::ALL;
    m_Filled &= ~cells;
    Cells::ForEach(cells, [&](int i) { m_Colours[size_t(i)] = 0; });
}

void BoardState::ClearAll() {
    *this = BoardState();
}

CellBits BoardState::FittingCorners(const Footprint& shape) const {
    if (!shape.searchable) return 0;
    // A corner stays while every cell the box needs there is empty: the board shifted by each
    // needed cell's place in the box knocks out the corners that cell would block.
    CellBits corners = shape.corners;
    // With a needed cell at box bit 11 and a filled cell 34, bit 23 drops out: corner (3, 2) would
    // put that square on (4, 3).
    for (CellBits rest = shape.mustBeEmpty; rest && corners; rest &= rest - 1)
        corners &= ~(m_Filled >> Cells::Lowest(rest));
    return corners;
}

std::optional<GridCoordinate> BoardState::OnlyPlace(const Footprint& shape) const {
    const CellBits corners = FittingCorners(shape);
    if (Cells::Count(corners) != 1) return std::nullopt;
    return shape.AnchorAt(Cells::Lowest(corners));
}

bool BoardState::FitsAt(std::span<const GridCoordinate> offsets, int x, int y) const {
    // The anchor's cell counts even when no offset names it. An empty list passes on an empty cell
    // here, whereas its Footprint fits nowhere.
    if (!Cells::Inside(x, y) || IsFilled(x, y)) return false;
    for (const GridCoordinate& o : offsets) {
        // Summed in 64 bits so that extreme offsets cannot overflow; the range test comes before
        // the narrowing casts.
        const int64_t cx = int64_t(x) + o.x, cy = int64_t(y) + o.y;
        if (cx < 0 || cx >= GRID_SIZE || cy < 0 || cy >= GRID_SIZE || IsFilled(int(cx), int(cy)))
            return false;
    }
    return true;
}

CompletedLines BoardState::LinesCompletedBy(CellBits covered) const {
    covered &= Cells::ALL;
    // Only the rows and columns through a covered cell can count; a placement covers few.
    uint16_t rows = 0, columns = 0;
    // Cell 47 marks row 4 and column 7.
    Cells::ForEach(covered, [&](int i) {
        rows |= uint16_t(1u << (i / GRID_SIZE));
        columns |= uint16_t(1u << (i % GRID_SIZE));
    });
    return CompletedAmong(covered, rows, columns);
}

void BoardState::CountColours(std::map<GridElementType, int>& counts) const {
    Cells::ForEach(m_Filled, [&](int i) { ++counts[GridElementType(m_Colours[size_t(i)])]; });
}

}  // namespace Tolm
