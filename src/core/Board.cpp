/*
 * Keeps the board's cells and answers where a piece may go, what it would complete and how that is
 * shown. Configure and SetPalette come first, then Initialize builds the grid one column per
 * frame; until it is done, the drop and line checks report nothing. SyncCellData and SyncCellLook
 * copy a cell's content and look into m_State and the highlight masks, so checks work on bits
 * instead of walking objects. For a dragged piece, CellLookup turns positions into cells, and
 * PreviewDrop lists and shows the completed lines. Saving reads the cells, loading fills them.
 */
#include "core/Board.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <optional>

#include "core/GridElement.h"
#include "core/PendingClear.h"
#include "core/SavedGame.h"
#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Logger.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"

namespace Tolm {

namespace {

constexpr float HALF_GRID = GRID_SIZE / 2.0f;
// The distance from the board's middle to the centre of its first cell: 5 - 0.5 = 4.5 with cells
// one unit wide, so columns 0 and 9 lie at -4.5 and 4.5.
constexpr float CELL_CENTRE_OFFSET = HALF_GRID - BLOCK_SIZE / 2.0f;
constexpr float LOSE_STEP_SECONDS = 0.05f;
// std::bit_cast is missing from the browser build's C++ library; the builtin is what it wraps.
template <class To, class From>
constexpr To Bits(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}

// Both scale floats as one 64-bit number, so ReadChain tests x and y with a single compare.
constexpr uint64_t UNIT_SCALE_BITS = Bits<uint64_t>(Vector2{1, 1});
// Enough for every cell and every line at once, so the checks never grow their lists.
constexpr size_t MAX_LINES = 2 * GRID_SIZE;

constexpr bool InsideGrid(int x, int y) {
    return x >= 0 && x < GRID_SIZE && y >= 0 && y < GRID_SIZE;
}

// A permutation of 0 … 9, each number ordered by a fresh random key.
std::array<int, GRID_SIZE> ShuffledIndices(Random& random) {
    std::array<std::pair<int, int>, GRID_SIZE> keyed;
    // Keys 7, 2, 9 for the numbers 0, 1, 2 give the order 1, 0, 2. Equal keys keep their index
    // order, so the result is a permutation in that case too.
    for (int i = 0; i < GRID_SIZE; ++i) keyed[i] = {random.Range(0, std::numeric_limits<int>::max()), i};
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::array<int, GRID_SIZE> out;
    for (int i = 0; i < GRID_SIZE; ++i) out[i] = keyed[i].second;
    return out;
}

}  // namespace

void Board::Configure(GameObject* container, ObjectTemplate gridElementTemplate) {
    m_Container = container;
    m_GridElementTemplate = std::move(gridElementTemplate);
}

void Board::SetPalette(Palette palette) {
    m_Palette = std::move(palette);
}

int Board::BlockTypeCount() const {
    assert(m_Palette.blockTypeCount && "Board: the scene assembly hands in a palette before use");
    return m_Palette.blockTypeCount ? m_Palette.blockTypeCount() : 0;
}

GridElementTypeData Board::DataByType(GridElementType type) const {
    assert(m_Palette.dataByType && "Board: the scene assembly hands in a palette before use");
    return m_Palette.dataByType ? m_Palette.dataByType(type) : GridElementTypeData{type, nullptr};
}

// A second call builds nothing but still runs its onDone, at once, even if the first build is
// still under way. The first call's onDone runs a frame after the last column.
void Board::Initialize(std::function<void()> onDone) {
    if (m_Initializing || isInitialized()) {
        Logger::LogError("Board: Initialize called again; the grid is built once");
        if (onDone) onDone();
        return;
    }
    m_Initializing = true;
    StartTask(DoInitialize(std::move(onDone)));
}

Task Board::DoInitialize(std::function<void()> onDone) {
    assert(m_Container && m_GridElementTemplate.build && "the board needs its container and cell template");
    m_BoardBound = {-HALF_GRID, -HALF_GRID, float(GRID_SIZE), float(GRID_SIZE)};
    m_TypeCountDictionary.clear();
    const int typeCount = BlockTypeCount();
    // Counts start at type 1, which leaves Gray, the game-over colour, without one.
    for (int type = 1; type <= typeCount; ++type) m_TypeCountDictionary[GridElementType(type)] = 0;
    m_CheckingBrokenElements.reserve(GRID_IN_ROW_SIZE);
    m_CheckingBrokenLines.reserve(MAX_LINES);

    for (int x = 0; x < GRID_SIZE; ++x) {
        for (int y = 0; y < GRID_SIZE; ++y) {
            GameObject* instance = m_GridElementTemplate.build(m_Container);
            if (instance->parent() != m_Container) instance->SetParent(m_Container, false);
            instance->SetLocalPosition({x - CELL_CENTRE_OFFSET, y - CELL_CENTRE_OFFSET, 0});
            GridElement* cell = instance->GetComponent<GridElement>();
            assert(cell && "the cell template must carry a GridElement");
            // The same cell goes into two tables: by column and row, and by the bit index that the
            // masks use. Both are filled before Configure, as SyncCellData ignores a cell that
            // m_Grid does not hold.
            m_Grid[x][y] = cell;
            m_Cells[size_t(Cells::Index(x, y))] = cell;
            cell->Configure(GridCoordinate{x, y}, this);
        }
        // Counted only when the whole column stands. Waiting after each one spreads the build over
        // GRID_SIZE frames.
        m_BuiltColumns = x + 1;
        co_await NextFrame();
    }
    m_Initializing = false;
    if (onDone) onDone();
}

GridElement* Board::GetElement(int x, int y) const {
    return InsideGrid(x, y) ? m_Grid[x][y] : nullptr;
}

GridElement* Board::GetElementByWorldPosition(Vector3 worldPosition) const {
    if (!m_Container) return nullptr;
    return GetElementByLocalPosition(m_Container->InverseTransformPoint(worldPosition).xy());
}

// The bounds are half open: -5 belongs to the first column or row, while 5 is already outside.
GridElement* Board::GetElementByLocalPosition(Vector2 local) const {
    // Written so that a NaN point is outside too.
    const bool inside = local.x >= m_BoardBound.x && local.x < m_BoardBound.xMax() &&
                        local.y >= m_BoardBound.y && local.y < m_BoardBound.yMax();
    if (!inside) return nullptr;
    // The sum is not negative here, so truncating rounds down: 0.2 + 5 gives column 5, and -1.3 +
    // 5 gives row 3. A coordinate just under 5 can round to 10 in the addition; GetElement then
    // answers null.
    const int column = int(local.x + HALF_GRID);
    const int row = int(local.y + HALF_GRID);
    return GetElement(column, row);
}

// Records the way from an object up to the root, nearest level first. A level without scale or
// rotation keeps only its offset; the others keep their object for the full transform. plain is
// only ever lowered, so after two calls it speaks for both chains. A chain longer than MAX_STEPS
// gives -1, which sends the callers to the ordinary transforms.
int Board::CellLookup::ReadChain(const GameObject* from, std::array<Step, MAX_STEPS>& steps, bool& plain) {
    int count = 0;
    for (const GameObject* o = from; o; o = o->parent()) {
        if (count == MAX_STEPS) return -1;
        // scale == 1 and rotation == 0 tested on the floats' bits (1 has one pattern, 0 two), so
        // a level costs no float compares and branches.
        const Vector3 scale = o->localScale();
        const bool moves = Bits<uint64_t>(Vector2{scale.x, scale.y}) == UNIT_SCALE_BITS &&
                           (Bits<uint32_t>(o->localRotationZ()) << 1) == 0;
        plain = plain && moves;
        const Vector3 position = o->localPosition();
        steps[size_t(count++)] = {moves ? nullptr : o, position.x, position.y};
    }
    return count;
}

// Offsets are copied here, so the lookup holds only while the parent, the container and the levels
// above them stay where they are. The objects looked up may move freely: their own local position
// is read at each query.
TOLM_FRAME_CODE Board::CellLookup::CellLookup(const Board& board, const GameObject* parent)
    : m_Board(board), m_Parent(parent) {
    if (!board.m_Container) return;
    m_ToWorldCount = ReadChain(parent, m_ToWorld, m_Plain);
    m_FromWorldCount = ReadChain(board.m_Container, m_FromWorld, m_Plain);
}

TOLM_FRAME_CODE GridElement* Board::CellLookup::Under(const GameObject& object) const {
    const std::optional<Vector2> point = PointInBoard(object);
    return point ? m_Board.GetElementByLocalPosition(*point) : nullptr;
}

// Needs room in cells for one entry per object and writes null for those off the board. The batch
// path works only when both chains are pure offsets; otherwise each object goes through Under.
void Board::CellLookup::UnderEach(std::span<GameObject* const> objects, GridElement** cells) const {
    if (!m_Board.m_Container || m_ToWorldCount < 0 || m_FromWorldCount < 0 || !m_Plain) {
        for (size_t i = 0; i < objects.size(); ++i) cells[i] = Under(*objects[i]);
        return;
    }
    // Four points at a time, x and y side by side: each lane takes PointInBoard's and
    // GetElementByLocalPosition's float steps in their order, so every point and cell comes out
    // bit for bit as alone.
    typedef float Lanes __attribute__((vector_size(16)));
    typedef int32_t Ints __attribute__((vector_size(16)));
    constexpr size_t BATCH = 4;
    const Rect& bound = m_Board.m_BoardBound;
    const float xMax = bound.xMax(), yMax = bound.yMax();
    const Lanes lowest = {bound.x, bound.y, bound.x, bound.y}, highest = {xMax, yMax, xMax, yMax};
    const Lanes toGrid = {HALF_GRID, HALF_GRID, HALF_GRID, HALF_GRID};
    for (size_t first = 0; first < objects.size(); first += BATCH) {
        const size_t count = std::min(BATCH, objects.size() - first);
        // A last batch of fewer than four leaves its spare places at 0; they are computed along
        // but never written to cells.
        alignas(16) float points[2 * BATCH] = {};
        for (size_t k = 0; k < count; ++k) {
            const Vector3 local = objects[first + k]->localPosition();
            points[2 * k] = local.x;
            points[2 * k + 1] = local.y;
        }
        Lanes low, high;
        std::memcpy(&low, points, sizeof low);
        std::memcpy(&high, points + 4, sizeof high);
        // Up to the world nearest level first, then down to the container from the root. Float
        // addition depends on the order, so keeping the order of PointInBoard is what makes both
        // answers equal.
        for (int i = 0; i < m_ToWorldCount; ++i) {
            const Vector2 offset = m_ToWorld[size_t(i)].offset();
            const Lanes step = {offset.x, offset.y, offset.x, offset.y};
            low += step;
            high += step;
        }
        for (int i = m_FromWorldCount; i-- > 0;) {
            const Vector2 offset = m_FromWorld[size_t(i)].offset();
            const Lanes step = {offset.x, offset.y, offset.x, offset.y};
            low -= step;
            high -= step;
        }
        // Outside the board (or NaN) a lane is 0 before it is truncated, so none leaves the ints.
        const Ints lowInside = (low >= lowest) & (low < highest);
        const Ints highInside = (high >= lowest) & (high < highest);
        alignas(16) int32_t inside[2 * BATCH], grid[2 * BATCH];
        std::memcpy(inside, &lowInside, sizeof lowInside);
        std::memcpy(inside + 4, &highInside, sizeof highInside);
        // A comparison yields all ones or all zeros per lane, so the bitwise and keeps the float
        // whole or turns it into 0. The point (0.2, 7) becomes 5 and 0, and its cleared y mask
        // then makes the cell null.
        const Ints lowGrid = __builtin_convertvector(Lanes(Ints(low + toGrid) & lowInside), Ints);
        const Ints highGrid = __builtin_convertvector(Lanes(Ints(high + toGrid) & highInside), Ints);
        std::memcpy(grid, &lowGrid, sizeof lowGrid);
        std::memcpy(grid + 4, &highGrid, sizeof highGrid);
        for (size_t k = 0; k < count; ++k) {
            const GameObject& object = *objects[first + k];
            // The recorded chain starts at m_Parent and says nothing about an object under another
            // one, so that object takes the single lookup.
            if (object.parent() != m_Parent)
                cells[first + k] = Under(object);
            else
                cells[first + k] = inside[2 * k] & inside[2 * k + 1]
                                       ? m_Board.GetElement(grid[2 * k], grid[2 * k + 1])
                                       : nullptr;
        }
    }
}

std::optional<Vector2> Board::CellLookup::PointInBoard(const GameObject& object) const {
    if (!m_Board.m_Container) return std::nullopt;
    if (m_ToWorldCount < 0 || m_FromWorldCount < 0 || object.parent() != m_Parent)
        return m_Board.m_Container->InverseTransformPoint(object.position()).xy();
    // position() and InverseTransformPoint step by step; x and y never read z. Multiplying and
    // dividing by 1 changes no float, so a plain level adds or subtracts its offset alone.
    Vector2 point = object.localPosition().xy();
    if (m_Plain) {
        for (int i = 0; i < m_ToWorldCount; ++i) point = point + m_ToWorld[size_t(i)].offset();
        for (int i = m_FromWorldCount; i-- > 0;) point = point - m_FromWorld[size_t(i)].offset();
        return point;
    }
    for (int i = 0; i < m_ToWorldCount; ++i) {
        const Step& step = m_ToWorld[size_t(i)];
        point = step.object ? step.object->PlaneToParent(point) : point + step.offset();
    }
    // The container's chain was recorded upwards, so it is undone from its far end: the root
    // first, the container last.
    for (int i = m_FromWorldCount; i-- > 0;) {
        const Step& step = m_FromWorld[size_t(i)];
        point = step.object ? step.object->PlaneFromParent(point) : point - step.offset();
    }
    return point;
}

bool Board::CheckIfAvailableForBlock(std::span<const GridCoordinate> relativeCoordinates) const {
    return isInitialized() && m_State.FitsAnywhere(relativeCoordinates);
}

bool Board::CheckIfAvailableOnlyOneSlotForBlock(std::span<const GridCoordinate> relativeCoordinates,
                                                std::vector<GridElement*>& elements) const {
    // Cleared before the tests, so a false result leaves the list empty.
    elements.clear();
    if (!isInitialized()) return false;
    const std::optional<GridCoordinate> place = m_State.OnlyPlace(Footprint::Of(relativeCoordinates));
    if (!place) return false;
    // The place is the shift of the whole piece: at (3, 4), the offset (1, 0) becomes cell (4, 4).
    // The cells come out in the order of the offsets.
    for (const GridCoordinate& offset : relativeCoordinates)
        elements.push_back(m_Grid[size_t(place->x + offset.x)][size_t(place->y + offset.y)]);
    return true;
}

void Board::SumUpCheckingElements(std::span<GridElement* const> checkingElements, CellBits& covered,
                                  uint16_t& rows, uint16_t& columns) {
    // For cells (2, 7) and (3, 7) rows becomes 1 << 7 = 128 and columns 4 + 8 = 12. Null entries
    // are skipped, and a cell listed twice sets the same bits again.
    covered = 0;
    rows = columns = 0;
    for (GridElement* cell : checkingElements) {
        if (!cell) continue;
        // The checks leave the checking cells unmarked; no line marks a covered cell.
        cell->brokenState = BrokenElementState::NONE;
        if (!InsideGrid(cell->coordinate.x, cell->coordinate.y)) continue;
        covered |= Cells::Bit(cell->coordinate.x, cell->coordinate.y);
        rows |= uint16_t(1u << cell->coordinate.y);
        columns |= uint16_t(1u << cell->coordinate.x);
    }
}

// Inline in its callers, as the pieces of a hover's evaluation are: each hover pays no calls for them.
template <class OnLine>
[[gnu::always_inline]] inline int Board::CollectLinesAmong(std::span<GridElement* const> checkingElements,
                                                           CellBits covered, uint16_t rows, uint16_t columns,
                                                           OnLine&& onLine) {
    m_CheckingBrokenLines.clear();
    // Only the rows and columns that the checking cells touch are passed on, so a hover does not
    // ask about the other lines.
    const CompletedLines lines = m_State.CompletedAmong(covered, rows, columns);
    if (lines.rows | lines.columns) {
        // In the order the cells are checked: each one's row, then its column, each line once.
        uint16_t rowsDone = 0, columnsDone = 0;
        for (const GridElement* cell : checkingElements) {
            if (!cell || !InsideGrid(cell->coordinate.x, cell->coordinate.y)) continue;
            const int x = cell->coordinate.x, y = cell->coordinate.y;
            // The done masks keep a line from being listed again by the next cell in it. If (2, 7)
            // and (3, 7) complete row 7 and column 3, the list is {-1, 7}, then {3, -1}; -1 stands
            // for the axis that a line does not fix.
            if (lines.HasRow(y) && !((rowsDone >> y) & 1u)) {
                rowsDone |= uint16_t(1u << y);
                m_CheckingBrokenLines.push_back({-1, y});
                for (int i = 0; i < GRID_SIZE; ++i) onLine(m_Grid[i][y], covered);
            }
            if (lines.HasColumn(x) && !((columnsDone >> x) & 1u)) {
                columnsDone |= uint16_t(1u << x);
                m_CheckingBrokenLines.push_back({x, -1});
                for (int i = 0; i < GRID_SIZE; ++i) onLine(m_Grid[x][i], covered);
            }
        }
    }
    return int(m_CheckingBrokenLines.size());
}

const std::vector<GridElement*>& Board::HandleBreakingElements(std::span<GridElement* const> checkingElements,
                                                               int& brokenLineCount) {
    // The returned vector is the board's own and is overwritten by the next listing, so a caller
    // that needs it longer must copy it.
    brokenLineCount = 0;
    m_CheckingBrokenElements.clear();
    if (!isInitialized()) {
        m_CheckingBrokenLines.clear();
        return m_CheckingBrokenElements;
    }
    CellBits covered;
    uint16_t rows, columns;
    SumUpCheckingElements(checkingElements, covered, rows, columns);
    return ListBreakingElements(checkingElements, covered, rows, columns, brokenLineCount);
}

[[gnu::always_inline]] inline const std::vector<GridElement*>& Board::ListBreakingElements(
    std::span<GridElement* const> checkingElements, CellBits covered, uint16_t rows, uint16_t columns,
    int& brokenLineCount) {
    // A crossing cell belongs to two lines; it is listed at its first place only.
    CellBits listed = 0;
    // A full row crossing a full column gives a count of 2 but 19 cells. Cells under the piece are
    // listed too, without a mark; the others go from NONE to RELATIVE_BROKEN_ELEMENT.
    brokenLineCount =
        CollectLinesAmong(checkingElements, covered, rows, columns, [&](GridElement* cell, CellBits) {
            const CellBits bit = Cells::Bit(cell->coordinate.x, cell->coordinate.y);
            if (!(covered & bit) && cell->brokenState == BrokenElementState::NONE)
                cell->brokenState = BrokenElementState::RELATIVE_BROKEN_ELEMENT;
            if (listed & bit) return;
            listed |= bit;
            m_CheckingBrokenElements.push_back(cell);
        });
    return m_CheckingBrokenElements;
}

const std::vector<GridElement*>& Board::PreviewDrop(std::span<GridElement* const> checkingElements,
                                                    CellBits covered, uint16_t rows, uint16_t columns,
                                                    const GridElementTypeData& data, int& brokenLineCount) {
    // Lists and shows in one call. The caller has already summed up the masks, so the cells only
    // need their marks reset. The masks must cover the cells as the assert says, and null cells
    // are not allowed here, unlike in HandleBreakingElements.
    brokenLineCount = 0;
    m_CheckingBrokenElements.clear();
    if (!isInitialized()) {
        m_CheckingBrokenLines.clear();
        return m_CheckingBrokenElements;
    }
    for (GridElement* cell : checkingElements) {
        assert(cell && cell->m_Board.get() == this && (covered & cell->m_BoardBit) &&
               ((rows >> cell->coordinate.y) & 1) && ((columns >> cell->coordinate.x) & 1) &&
               "a drop's checking cells are this board's own and covered");
        cell->brokenState = BrokenElementState::NONE;
    }
    const auto& breaking = ListBreakingElements(checkingElements, covered, rows, columns, brokenLineCount);
    CellBits previewed = covered;
    for (const GridElement* cell : breaking) previewed |= cell->m_BoardBit;
    ShowDropPreview(checkingElements, breaking, covered, previewed, data.icon);
    return breaking;
}

void Board::CheckElementsCanBreak(std::span<GridElement* const> checkingElements, int count,
                                  int& brokenLineCount) {
    brokenLineCount = 0;
    if (!isInitialized()) {
        m_CheckingBrokenLines.clear();
        return;
    }
    // A count of -1 checks nothing, and 5 with a span of 3 checks 3. With the empty callback the
    // lines are counted and kept, but m_CheckingBrokenElements stays as it was.
    const size_t used = size_t(std::clamp(count, 0, int(checkingElements.size())));
    CellBits covered;
    uint16_t rows, columns;
    SumUpCheckingElements(checkingElements.first(used), covered, rows, columns);
    brokenLineCount = CollectLinesAmong(checkingElements.first(used), covered, rows, columns,
                                        [](GridElement*, CellBits) {});
}

void Board::ConfigureTypeCountCollection() {
    // Rebuilt whole, so a colour outside 1 … N (Gray) keeps no count from an earlier board. The map
    // object stays the same: the spawner holds on to it.
    m_TypeCountDictionary.clear();
    const int typeCount = BlockTypeCount();
    for (int type = 1; type <= typeCount; ++type) m_TypeCountDictionary[GridElementType(type)] = 0;
    if (isInitialized()) m_State.CountColours(m_TypeCountDictionary);
}

TOLM_FRAME_CODE void Board::UnhighlightAllElements() {
    if (!isInitialized()) return;
    // Only cells with a layer ever show the preview, so every one of them leaves it.
    Cells::ForEach(m_Highlighted, [this](int i) { m_Cells[size_t(i)]->EndPreview(); });
    m_Highlighted = 0;
}

void Board::HighlightDropPreview(std::span<GridElement* const> checkingElements,
                                 std::span<GridElement* const> breakingElements,
                                 const GridElementTypeData& data) {
    if (!isInitialized()) return;
    // The cells are this board's own: each knows its bit.
    auto bitOf = [](const GridElement* cell) { return cell ? cell->m_BoardBit : CellBits(0); };
    CellBits covered = 0, previewed = 0;
    for (const GridElement* cell : checkingElements) covered |= bitOf(cell);
    for (const GridElement* cell : breakingElements) previewed |= bitOf(cell);
    previewed |= covered;
    ShowDropPreview(checkingElements, breakingElements, covered, previewed, data.icon);
}

[[gnu::always_inline]] inline void Board::ShowDropPreview(std::span<GridElement* const> checkingElements,
                                                          std::span<GridElement* const> breakingElements,
                                                          CellBits covered, CellBits previewed,
                                                          const SpritePtr& icon) {
    // Cells that drop out of the preview end it first; cells in both the old and the new one are
    // not switched off and on again.
    Cells::ForEach(m_Highlighted & ~previewed, [this](int i) { m_Cells[size_t(i)]->EndPreview(); });
    // The cells keep no preview bits of their own here: the board sets them for all at once.
    CellBits shown = 0;
    auto show = [&](GridElement* cell) {
        assert(cell->m_Board.get() == this && "the drop preview shows this board's own cells");
        if (cell->ShowPreview(icon)) shown |= cell->m_BoardBit;
    };
    for (GridElement* cell : checkingElements)
        if (cell) show(cell);
    // The completed lines run through the covered cells, which already show the piece.
    for (GridElement* cell : breakingElements)
        if (cell && !(covered & cell->m_BoardBit)) show(cell);
    // With A and B highlighted and B and C in the new preview, A is masked out, B stays, and C
    // joins if its ShowPreview returned true.
    m_Highlighted = (m_Highlighted & previewed) | shown;
}

void Board::SyncCellData(const GridElement& cell) {
    const int x = cell.coordinate.x, y = cell.coordinate.y;
    // Takes reports only from the cell that stands in the grid at those coordinates, so another
    // GridElement with the same coordinates cannot change m_State.
    if (!InsideGrid(x, y) || m_Grid[size_t(x)][size_t(y)] != &cell) return;
    if (cell.typeData)
        m_State.Fill(x, y, cell.typeData->type);
    else
        m_State.Clear(x, y);
}

// Puts both flags of one cell into the board-wide masks; the bits of the other cells stay as they
// are.
void Board::SyncCellLook(CellBits bit, bool previewed, bool suggested) {
    // Set or cleared without branching: this runs on every look change of a dragged preview.
    m_Highlighted = (m_Highlighted & ~bit) | (previewed ? bit : CellBits(0));
    m_Suggested = (m_Suggested & ~bit) | (suggested ? bit : CellBits(0));
}

void Board::ClearElements() {
    if (isInitialized()) {
        for (auto& column : m_Grid) {
            for (GridElement* cell : column) {
                cell->ClearData();
                cell->ResetRender();
            }
        }
    }
    ConfigureTypeCountCollection();
}

void Board::HandleLose(std::function<void()> onDone) {
    StartTask(DoHandleLose(std::move(onDone)));
}

// Greys the filled cells one by one in a random order: the columns are shuffled, and each uses the
// same shuffled row order. Empty cells cost no wait, so a full board takes about 100 * 0.05 = 5
// seconds. The save is emptied before the first wait, so it is already gone if the game is closed
// meanwhile.
Task Board::DoHandleLose(std::function<void()> onDone) {
    // A game that is over must never come back at the next start.
    PrefsUtils::SetString(Consts::PREFS_BOARD_SAVED_DATA, "");
    PrefsUtils::Save();
    const GridElementTypeData gray = DataByType(GridElementType::Gray);
    Random& random = engine().random();
    const std::array<int, GRID_SIZE> columns = ShuffledIndices(random);
    const std::array<int, GRID_SIZE> rows = ShuffledIndices(random);
    if (isInitialized()) {
        for (int x : columns) {
            for (int y : rows) {
                GridElement* cell = m_Grid[x][y];
                if (!cell->typeData) continue;
                cell->HandleLose(gray.icon);
                co_await WaitSeconds(LOSE_STEP_SECONDS);
            }
        }
    }
    // At least one frame passes before onDone, even with an empty board.
    co_await NextFrame();
    if (onDone) onDone();
}

void Board::LoadBoardData() {
    // An empty text loads nothing and logs nothing. Whatever the text holds, the colour counts are
    // rebuilt at the end.
    const std::string text = PrefsUtils::GetString(Consts::PREFS_BOARD_SAVED_DATA);
    if (!text.empty()) {
        // The stored text stays as it is: only a game over or the next save replaces it.
        if (std::optional<BoardDocument> document = ReadBoardDocument(text))
            ApplyBoardDocument(*document);
        else
            Logger::LogError("Board: the saved board is not a board document; starting with an empty board");
    }
    ConfigureTypeCountCollection();
}

void Board::LoadBoardDataByJsonNode(const nlohmann::ordered_json& root) {
    ApplyBoardDocument(BoardDocumentFromJson(root));
}

void Board::ApplyBoardDocument(const BoardDocument& document) {
    if (!isInitialized()) {
        Logger::LogError("Board: a board document was loaded before the grid was built; ignored");
        return;
    }
    // Entries outside the grid are skipped, and cells the document does not name keep what they
    // hold, so it is laid over the present board.
    for (const BoardCellEntry& entry : document.grid) {
        GridElement* cell = GetElement(entry.coordX, entry.coordY);
        if (!cell) continue;
        const GridElementTypeData data = DataByType(GridElementType(entry.type));
        cell->FillDataAndUpdateDisplay(data);
    }
}

void Board::SaveBoardData() {
    PrefsUtils::SetString(Consts::PREFS_BOARD_SAVED_DATA, GetBoardDataInString());
}

std::string Board::GetBoardDataInString() const {
    BoardDocument document;
    if (isInitialized()) {
        // Cells waiting to be cleared are left out, so a board saved during the clearing comes
        // back with them already gone. With no m_PendingClear every filled cell is written.
        const PendingClear* pending = m_PendingClear.get();
        for (int x = 0; x < GRID_SIZE; ++x) {
            for (int y = 0; y < GRID_SIZE; ++y) {
                const GridElement* cell = m_Grid[x][y];
                if (!cell->typeData || (pending && pending->IsPendingClear(cell))) continue;
                document.grid.push_back({x, y, int(cell->typeData->type)});
            }
        }
    }
    return WriteBoardDocument(document);
}

void Board::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_Container, m_GridElementTemplate, m_Grid, m_Cells, m_State, m_Highlighted, m_Suggested,
                  m_TypeCountDictionary, m_CheckingBrokenElements, m_CheckingBrokenLines, m_Palette,
                  m_PendingClear, m_BoardBound, m_BuiltColumns, m_Initializing);
    // No column counts as built once the grid is released.
    m_BuiltColumns = 0;
}

}  // namespace Tolm
