// The 10 × 10 grid of cells and the game's rules over it: where a piece fits, which rows and
// columns a placement completes, the per-colour counts for the spawner, and the game-over look.
// The rules are those of its BoardState, which the cells keep in step with their data.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/BoardState.h"
#include "core/GridTypes.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Pool.h"
#include "engine/Task.h"
#include "base/BaseBehaviour.h"

namespace Tolm {

struct BoardDocument;
class GameObject;
class GridElement;
class PendingClear;

class Board final : public BaseBehaviour {
public:
    // The active colour setting's playable colour count and colour records: the scene assembly
    // hands in the game controller's, tests and tools their own.
    struct Palette {
        std::function<int()> blockTypeCount;
        std::function<GridElementTypeData(GridElementType)> dataByType;
    };
    // A completed line: a row y is (-1, y), a column x is (x, -1).
    using Line = std::pair<int, int>;

    // Scene assembly: the container's local space is the board's; the template carries a GridElement.
    void Configure(GameObject* container, ObjectTemplate gridElementTemplate);
    void SetPalette(Palette palette);
    // Scene assembly: cells a running placement will clear are saved empty. None: nothing pending.
    void SetPendingClear(Handle<const PendingClear> pending) { m_PendingClear = std::move(pending); }

    // Builds the cells one column per frame; calls back after the tenth column.
    void Initialize(std::function<void()> onDone);
    bool isInitialized() const { return m_BuiltColumns == GRID_SIZE; }

    // Which cells are filled, with which colour: the value the rules and the searches read.
    const BoardState& state() const { return m_State; }
    std::map<GridElementType, int>& typeCountDictionary() { return m_TypeCountDictionary; }
    GridElement* GetElement(int x, int y) const;
    GridElement* GetElementByWorldPosition(Vector3 worldPosition) const;
    // What GetElementByWorldPosition(object.position()) finds, for many objects of one parent (a
    // piece's squares): the transforms above them and above the board are read once (so none may
    // change while it is used) and walked by the same steps, so a point on a cell's edge lands
    // on the same cell.
    class CellLookup {
    public:
        CellLookup(const Board& board, const GameObject* parent);
        GridElement* Under(const GameObject& object) const;
        // Under(*objects[i]) into cells[i] for every object, the objects' points moved up and
        // down the chain together (cells holds as many entries as objects).
        void UnderEach(std::span<GameObject* const> objects, GridElement** cells) const;
        // The object's position in the container's space, x and y as
        // container->InverseTransformPoint(object.position()) computes them; none without a container.
        std::optional<Vector2> PointInBoard(const GameObject& object) const;

    private:
        static constexpr int MAX_STEPS = 8;
        // A level of the chain: its object's whole step, or (null) only the addition of `offset`,
        // which is all the step of an unscaled, unrotated level does to x and y.
        // Plain floats, so that the unused levels of a lookup are never written.
        struct Step {
            const GameObject* object;
            float x, y;
            Vector2 offset() const { return {x, y}; }
        };
        // The number of levels read (-1: more than MAX_STEPS); `plain` ends false if any is not.
        static int ReadChain(const GameObject* from, std::array<Step, MAX_STEPS>& steps, bool& plain);

        const Board& m_Board;
        const GameObject* m_Parent;
        // Both from the lowest level up; only the first counts are set (a hover builds one of these).
        std::array<Step, MAX_STEPS> m_ToWorld, m_FromWorld;
        int m_ToWorldCount = -1, m_FromWorldCount = -1;  // -1: no container, or a chain too deep
        bool m_Plain = true;  // every level only moves: the usual case while a piece is dragged
    };

    // Any piece that lists its squares' offsets: a Block in the game.
    template <class Piece>
    requires requires(const Piece& piece) { piece.relativeGridCoordinates(); }
    bool CheckIfAvailableForBlock(const Piece& block) const {
        return CheckIfAvailableForBlock(std::span<const GridCoordinate>(block.relativeGridCoordinates()));
    }
    bool CheckIfAvailableForBlock(std::span<const GridCoordinate> relativeCoordinates) const;
    // True when the piece fits in exactly one place; `elements` then holds that place's cells
    // in offset order, otherwise it is empty.
    template <class Piece>
    requires requires(const Piece& piece) { piece.relativeGridCoordinates(); }
    bool CheckIfAvailableOnlyOneSlotForBlock(const Piece& block, std::vector<GridElement*>& elements) const {
        return CheckIfAvailableOnlyOneSlotForBlock(
            std::span<const GridCoordinate>(block.relativeGridCoordinates()), elements);
    }
    bool CheckIfAvailableOnlyOneSlotForBlock(std::span<const GridCoordinate> relativeCoordinates,
                                             std::vector<GridElement*>& elements) const;

    // The cells of every row and column through a checking cell that the checking cells would
    // complete, each once. The list is reused by the next check: copy it before calling again.
    const std::vector<GridElement*>& HandleBreakingElements(std::span<GridElement* const> checkingElements,
                                                            int& brokenLineCount);
    // The same rule over the first `count` entries, counting lines only; allocates nothing.
    void CheckElementsCanBreak(std::span<GridElement* const> checkingElements, int count,
                               int& brokenLineCount);
    // The lines found by the last check.
    const std::vector<Line>& checkingBrokenLines() const { return m_CheckingBrokenLines; }

    void ConfigureTypeCountCollection();
    // The empty cells that draw the suggestion mark, whichever list asked for it: the spawner's
    // best placement, the last piece's only place, a tutorial target.
    CellBits suggestedCells() const { return m_Suggested & ~m_State.filled(); }
    // Ends the drag preview on the cells that show one; the board knows which they are.
    void UnhighlightAllElements();
    // The drag preview of a legal drop: the covered cells and the cells of the lines it completes
    // show the piece's colour, every other cell its own look. Only cells whose look changes are
    // touched, so a hover over the same cells as the last one costs next to nothing.
    void HighlightDropPreview(std::span<GridElement* const> checkingElements,
                              std::span<GridElement* const> breakingElements,
                              const GridElementTypeData& data);
    // A hover's legal drop in one pass: HandleBreakingElements, then HighlightDropPreview with the
    // cells it found. The checking cells are this board's own, none twice; `covered` holds their
    // bits, `rows` and `columns` bit y and x of each one's row and column.
    const std::vector<GridElement*>& PreviewDrop(std::span<GridElement* const> checkingElements,
                                                 CellBits covered, uint16_t rows, uint16_t columns,
                                                 const GridElementTypeData& data, int& brokenLineCount);
    void ClearElements();
    // Turns the filled cells gray one by one in a shuffled order; calls back when done.
    void HandleLose(std::function<void()> onDone);

    // Start-up: the stored board, if any (a text that is not a board reads as none), then a recount.
    void LoadBoardData();
    // Fills the listed cells over the current contents; used for saved, preset and tutorial boards.
    void LoadBoardDataByJsonNode(const nlohmann::ordered_json& root);
    void SaveBoardData();
    // The board as it will stand once the running placement ends: cells of the lines it is
    // clearing are written empty.
    std::string GetBoardDataInString() const;

protected:
    void ReleaseReferences() override;

private:
    friend class GridElement;
    // Called by a cell of this board whenever its data, or its preview or mark, changes.
    void SyncCellData(const GridElement& cell);
    // `bit` is the cell's own; the cell checked once that it is this board's cell there.
    void SyncCellLook(CellBits bit, bool previewed, bool suggested);

    Task DoInitialize(std::function<void()> onDone);
    Task DoHandleLose(std::function<void()> onDone);
    int BlockTypeCount() const;
    // The cell at a point of the container's space; none off the board (or for NaN).
    GridElement* GetElementByLocalPosition(Vector2 local) const;
    GridElementTypeData DataByType(GridElementType type) const;
    void ApplyBoardDocument(const BoardDocument& document);
    // Unmarks the checking cells and sums up the cells they cover, with their rows and columns.
    static void SumUpCheckingElements(std::span<GridElement* const> checkingElements, CellBits& covered,
                                      uint16_t& rows, uint16_t& columns);
    // Records the completed lines through the checking cells in the documented order, calls
    // onLine for each of their cells and returns how many lines there are.
    template <class OnLine>
    int CollectLinesAmong(std::span<GridElement* const> checkingElements, CellBits covered, uint16_t rows,
                          uint16_t columns, OnLine&& onLine);
    // HandleBreakingElements' listing and marks over cells already summed up.
    const std::vector<GridElement*>& ListBreakingElements(std::span<GridElement* const> checkingElements,
                                                          CellBits covered, uint16_t rows, uint16_t columns,
                                                          int& brokenLineCount);
    // HighlightDropPreview once the covered and the previewed cells' bits are known.
    void ShowDropPreview(std::span<GridElement* const> checkingElements,
                         std::span<GridElement* const> breakingElements, CellBits covered, CellBits previewed,
                         const std::shared_ptr<const Sprite>& icon);

    GameObject* m_Container = nullptr;  // child of the board's object, lives as long as it
    ObjectTemplate m_GridElementTemplate;
    std::array<std::array<GridElement*, GRID_SIZE>, GRID_SIZE> m_Grid{};  // [x][y]
    std::array<GridElement*, GRID_IN_ROW_SIZE> m_Cells{};                 // by bit index, for the bit walks
    Rect m_BoardBound{-5, -5, 10, 10};
    BoardState m_State;
    CellBits m_Highlighted = 0;  // cells in EMPTY_HIGHLIGHT or FILLED_HIGHLIGHT
    CellBits m_Suggested = 0;    // cells whose foreground shows the suggestion mark
    std::map<GridElementType, int> m_TypeCountDictionary;
    std::vector<GridElement*> m_CheckingBrokenElements;
    std::vector<Line> m_CheckingBrokenLines;
    Palette m_Palette;
    Handle<const PendingClear> m_PendingClear;
    int m_BuiltColumns = 0;
    bool m_Initializing = false;
};

}  // namespace Tolm
