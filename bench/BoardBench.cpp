// What the board does per finger movement and per tray: the line checks and the fit tests, on
// mid-game boards and on boards that are hard for the fit test. The whole drop evaluation of a
// hover is measured on the running game (GameBench).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Allocations.h"
#include "core/Board.h"
#include "core/GridElement.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "platform/files/PosixFiles.h"

namespace Tolm {
namespace {

constexpr int BOARD_COUNT = 16;
// Fixed, so each BoardSet draws the same boards and the same placement order. The benchmark
// library may call a benchmark function many times, and each call builds a new set; with a varying
// seed the repetitions would time different work.
constexpr uint64_t SEED = 20240611;

// A platform has to hand out an audio device; this one drops each clip, so no sound output is
// needed or timed.
class SilentAudio final : public AudioDevice {
public:
    void Play(const std::shared_ptr<const AudioClip>&, float) override {}
};

// The least an engine needs to run here. Both clocks stand still, so nothing the boards do can
// depend on when the benchmark runs; engine time moves on only by the step passed to Frame.
class BenchPlatform final : public Platform {
public:
    double RealSeconds() const override { return 0; }
    LocalDateTime LocalNow() const override { return {2026, 1, 15, 10, 0, 0}; }
    AudioDevice& audio() override { return m_Audio; }
    PlatformServices& services() override {
        // The assert vanishes when NDEBUG is defined, so the abort after it is what stops an
        // optimised build. It also spares the function from returning a reference it does not
        // have.
        assert(false && "the board benchmarks use no platform services");
        std::abort();
    }
    Files& files() override { return SystemFiles(); }

private:
    SilentAudio m_Audio;
};

using Shape = std::vector<GridCoordinate>;

// Everyday shapes: square, dominoes, lines of 3 to 5, an L, a T, 2 × 2 and 3 × 3.
const std::vector<Shape>& Shapes() {
    // Built once on the first call and never changed, so references and pointers to its shapes
    // hold until the program ends. BoardSet makes that first call while it is built, which keeps
    // the list's own allocations out of the counted loops. Each cell is an offset from an anchor,
    // and an offset may be negative, as in the T.
    static const std::vector<Shape> shapes = {
        {{0, 0}},
        {{0, 0}, {1, 0}},
        {{0, 0}, {0, 1}},
        {{0, 0}, {1, 0}, {2, 0}},
        {{0, 0}, {0, 1}, {0, 2}, {0, 3}},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
        {{0, 0}, {1, 0}, {2, 0}, {2, 1}},
        {{0, 0}, {1, 0}, {2, 0}, {1, -1}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
        {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
    };
    return shapes;
}

// Boards 40–60 % full, each with two nearly full rows and a nearly full column, so that
// placements complete lines as they do in play.
class BoardSet {
public:
    // The order matters: boards are configured and initialised, run for a few frames, then filled,
    // and only then searched for placements, since that search reads which cells are filled. One
    // random generator runs through all of it, so an added or removed draw changes everything
    // drawn after it.
    BoardSet() : m_Engine(m_Platform, Settings()) {
        m_Tile = std::make_shared<Sprite>();
        Random random(SEED);
        for (int b = 0; b < BOARD_COUNT; ++b) {
            GameObject* object = m_Engine.CreateObject("Board");
            object->SetLocalPosition({0, 1.15f, 0});
            GameObject* container = m_Engine.CreateObject("Container", object);
            Board* board = object->AddComponent<Board>();
            // Eight colours that all share one sprite: cells differ in type but no art has to be
            // loaded. The callback captures this, so the set has to stay where it was built.
            board->SetPalette({[] { return 8; },
                               [this](GridElementType t) {
                                   return GridElementTypeData{t, m_Tile};
                               }});
            board->Configure(container, CellTemplate());
            board->Initialize({});
            m_Boards.push_back(board);
        }
        // 0.2 seconds of engine time (12 × 1/60) passes before the fill, so work that the new
        // objects leave to their first frames comes before the cells get their data.
        for (int frame = 0; frame < 12; ++frame) m_Engine.Frame(1.0f / 60);
        for (Board* board : m_Boards) FillMidGame(*board, random);
        BuildPlacements(random);
    }

    Engine& engine() { return m_Engine; }
    Board& board(int i) { return *m_Boards[size_t(i)]; }
    // Legal placements only: the cells each would cover, in square order.
    const std::vector<std::pair<int, std::vector<GridElement*>>>& placements() const { return m_Placements; }
    GridElementTypeData PieceColour() const { return {GridElementType::Green, m_Tile}; }

private:
    // Static because it runs in the constructor's initialiser list, before the members after the
    // engine exist.
    static EngineSettings Settings() {
        EngineSettings s;
        s.headless = true;
        s.dataDir = "/tmp";
        return s;
    }

    // Makes one cell: a parent object with a child for each of its two renderers. The renderers
    // come first because Configure takes both.
    ObjectTemplate CellTemplate() {
        return {
            "GridElement", [this](GameObject* parent) {
                GameObject* cell = m_Engine.CreateObject("GridElement", parent);
                auto* background = m_Engine.CreateObject("Background", cell)->AddComponent<SpriteRenderer>();
                auto* foreground = m_Engine.CreateObject("Foreground", cell)->AddComponent<SpriteRenderer>();
                cell->AddComponent<GridElement>()->Configure(background, foreground, m_Tile);
                return cell;
            }};
    }

    // Plans the board in a plain array and writes only the FILLED cells to the real one. Lines are
    // filled first, holes are cut into them next, and random cells then raise the count to the
    // target.
    void FillMidGame(Board& board, Random& random) {
        const float target = random.Range(0.4f, 0.6f);
        // HOLE is kept apart from EMPTY so that the random fill below, which takes only EMPTY
        // cells, cannot close a gap left on purpose. On the board itself both end up as unfilled
        // cells.
        enum : char { EMPTY, FILLED, HOLE };
        std::array<char, GRID_IN_ROW_SIZE> cells{};
        auto at = [&cells](int x, int y) -> char& { return cells[size_t(x * GRID_SIZE + y)]; };
        // The two rows come from separate halves, so they can never be the same row.
        const int rowA = random.Range(0, GRID_SIZE / 2), rowB = random.Range(GRID_SIZE / 2, GRID_SIZE);
        const int column = random.Range(0, GRID_SIZE);
        for (int i = 0; i < GRID_SIZE; ++i) at(i, rowA) = at(i, rowB) = at(column, i) = FILLED;
        // One hole in a row, two side by side in another, one in the column: single squares,
        // dominoes and longer pieces through them complete lines.
        const int holeA = random.Range(0, GRID_SIZE), holeB = random.Range(0, GRID_SIZE - 1);
        at(holeA, rowA) = HOLE;
        at(holeB, rowB) = at(holeB + 1, rowB) = HOLE;
        at(column, random.Range(0, GRID_SIZE)) = HOLE;
        // Counted after the holes are cut, as lines and holes can overlap. On a board of 10 × 10,
        // two rows and a column cover 28 cells, and up to four holes leave at least 24; a target
        // of 0.45 then adds cells until 45 are filled.
        int count = int(std::count(cells.begin(), cells.end(), FILLED));
        while (count < int(target * GRID_IN_ROW_SIZE)) {
            char& cell = cells[size_t(random.Range(0, GRID_IN_ROW_SIZE))];
            if (cell == EMPTY) cell = FILLED, ++count;
        }
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int y = 0; y < GRID_SIZE; ++y)
                if (at(x, y) == FILLED)
                    board.GetElement(x, y)->FillDataAndUpdateDisplay(
                        {GridElementType(random.Range(1, 9)), m_Tile});
        board.ConfigureTypeCountCollection();
    }

    // Every legal placement of the everyday shapes, grouped by board as the searches meet them.
    void BuildPlacements(Random& random) {
        for (int b = 0; b < BOARD_COUNT; ++b) {
            Board& board = *m_Boards[size_t(b)];
            for (const Shape& shape : Shapes()) {
                for (int x = 0; x < GRID_SIZE; ++x) {
                    for (int y = 0; y < GRID_SIZE; ++y) {
                        std::vector<GridElement*> cells;
                        for (GridCoordinate o : shape) {
                            // An anchor near the edge asks for cells outside the board, even at -1
                            // for the T; the null check below rejects those.
                            GridElement* cell = board.GetElement(x + o.x, y + o.y);
                            if (!cell || cell->isFilled()) break;
                            cells.push_back(cell);
                        }
                        // The loop above stops at the first missing or filled cell, so a full
                        // count means that the whole shape fits.
                        if (cells.size() == shape.size()) m_Placements.push_back({b, cells});
                    }
                }
            }
        }
        Shuffle(m_Placements, random);
        // The sort is stable, so it groups the placements by board and keeps the shuffled order
        // within each. Successive iterations stay on one board while shape and position vary.
        std::stable_sort(m_Placements.begin(), m_Placements.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    template <class T>
    static void Shuffle(std::vector<T>& list, Random& random) {
        // Fisher-Yates from the back: slot i - 1 swaps with a random slot at or below it. The
        // library's std::shuffle may order the same seed differently from one implementation to
        // another.
        for (size_t i = list.size(); i > 1; --i)
            std::swap(list[i - 1], list[size_t(random.Range(0, int(i)))]);
    }

    // The platform is declared before the engine because the engine is built from it and must be
    // destroyed first. The board and cell pointers below are not owned here and are good only
    // while the engine lives.
    BenchPlatform m_Platform;
    Engine m_Engine;
    SpritePtr m_Tile;
    std::vector<Board*> m_Boards;
    std::vector<std::pair<int, std::vector<GridElement*>>> m_Placements;
};

// kAvgIterations divides the total by the iteration count: 300 allocations in 100 iterations show
// as 3.
void ReportAllocations(benchmark::State& state, long allocations) {
    state.counters["allocs/iter"] =
        benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}

void BM_HandleBreakingElements(benchmark::State& state) {
    BoardSet set;
    size_t i = 0;
    int lines = 0;
    // Reset and switched on only after the set is built, whose many allocations would otherwise
    // count. The switch goes off again before the report, which allocates too.
    t_Allocations = 0;
    t_CountAllocations = true;
    for (auto _ : state) {
        const auto& [b, cells] = set.placements()[i++ % set.placements().size()];
        benchmark::DoNotOptimize(set.board(b).HandleBreakingElements(cells, lines).size());
    }
    t_CountAllocations = false;
    ReportAllocations(state, t_Allocations);
}
BENCHMARK(BM_HandleBreakingElements)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_CheckElementsCanBreak(benchmark::State& state) {
    BoardSet set;
    // The searches' fixed array of ten cells and a count.
    std::vector<std::pair<int, std::pair<std::array<GridElement*, 10>, int>>> arrays;
    for (const auto& [b, cells] : set.placements()) {
        // The largest shape has nine cells, so each placement fits; a shape of more than ten would
        // write past the array. Unused slots stay null, and the count stored beside the array
        // tells how many are real.
        std::array<GridElement*, 10> array{};
        std::copy(cells.begin(), cells.end(), array.begin());
        arrays.push_back({b, {array, int(cells.size())}});
    }
    size_t i = 0;
    int lines = 0;
    t_Allocations = 0;
    t_CountAllocations = true;
    for (auto _ : state) {
        auto& [b, entry] = arrays[i++ % arrays.size()];
        set.board(b).CheckElementsCanBreak(entry.first, entry.second, lines);
        benchmark::DoNotOptimize(lines);
    }
    t_CountAllocations = false;
    ReportAllocations(state, t_Allocations);
}
BENCHMARK(BM_CheckElementsCanBreak)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_CheckIfAvailableForBlock(benchmark::State& state) {
    BoardSet set;
    size_t i = 0;
    t_Allocations = 0;
    t_CountAllocations = true;
    for (auto _ : state) {
        // The shape changes with each iteration and the board after every ten: k = 37 gives shape
        // 7 on board 3. After 160 iterations each pair has had its turn once and the round starts
        // again.
        const size_t k = i++;
        const Shape& shape = Shapes()[k % Shapes().size()];
        benchmark::DoNotOptimize(
            set.board(int((k / Shapes().size()) % BOARD_COUNT)).CheckIfAvailableForBlock(shape));
    }
    t_CountAllocations = false;
    ReportAllocations(state, t_Allocations);
}
BENCHMARK(BM_CheckIfAvailableForBlock)->Repetitions(9)->ReportAggregatesOnly(true);

// The slowest case: a piece that fits nowhere makes the test scan every anchor.
void BM_CheckIfAvailableForBlock_NoFit(benchmark::State& state) {
    BoardSet set;
    std::vector<std::pair<int, const Shape*>> misses;
    for (int b = 0; b < BOARD_COUNT; ++b)
        for (const Shape& shape : Shapes())
            if (!set.board(b).CheckIfAvailableForBlock(shape)) misses.push_back({b, &shape});
    // Without a miss there is nothing to time, and the modulo in the loop would divide by zero.
    if (misses.empty()) {
        state.SkipWithError("every piece fits every board");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        const auto& [b, shape] = misses[i++ % misses.size()];
        benchmark::DoNotOptimize(set.board(b).CheckIfAvailableForBlock(*shape));
    }
    state.counters["cases"] = double(misses.size());
}
BENCHMARK(BM_CheckIfAvailableForBlock_NoFit)->Repetitions(9)->ReportAggregatesOnly(true);

// Boards that are hard for the fit test: many empty anchors whose first squares land before one
// fails, and boards where nothing but the smallest pieces fits, so every anchor is tried.
enum HardBoard { VERTICAL_STRIPES, HORIZONTAL_STRIPES, LATTICE_QUARTER, HARD_BOARD_COUNT };
const char* const HARD_BOARD_NAMES[HARD_BOARD_COUNT] = {"stripes|", "stripes=", "lattice25"};

// In the lattice each 2 × 2 square holds exactly one cell with both coordinates odd: the one at
// (2, 4) covers the filled (3, 5).
bool HardBoardFilled(int board, int x, int y) {
    switch (board) {
        case VERTICAL_STRIPES:
            return x % 2 == 1;  // one-cell gaps in every row
        case HORIZONTAL_STRIPES:
            return y % 2 == 1;  // one-cell gaps in every column
        default:
            return x % 2 == 1 && y % 2 == 1;  // 25 %: no 2 x 2 fits anywhere
    }
}

// One shape on one hard board per benchmark: the budget holds for each, not on average.
void BM_FitTestHardBoard(benchmark::State& state) {
    BoardSet set;
    const int kind = int(state.range(0));
    const Shape& shape = Shapes()[size_t(state.range(1))];
    Board& board = set.board(0);
    // Board 0 still holds its mid-game cells, so each is emptied before the pattern is laid. The
    // set is local to this call, so no other benchmark sees the change.
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y) {
            GridElement* cell = board.GetElement(x, y);
            cell->ClearData();
            cell->ResetRender();
            if (HardBoardFilled(kind, x, y)) cell->FillDataAndUpdateDisplay(set.PieceColour());
        }
    bool fits = false;
    for (auto _ : state) {
        fits = board.CheckIfAvailableForBlock(shape);
        benchmark::DoNotOptimize(fits);
    }
    state.SetLabel(std::string(HARD_BOARD_NAMES[kind]) + (fits ? " fits" : " no fit"));
}
// Three boards by ten shapes make 30 benchmarks. The 9 is the last index into Shapes() and has to
// follow that list's length.
BENCHMARK(BM_FitTestHardBoard)
    ->ArgsProduct({benchmark::CreateDenseRange(0, HARD_BOARD_COUNT - 1, 1),
                   benchmark::CreateDenseRange(0, 9, 1)})
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_CheckIfAvailableOnlyOneSlotForBlock(benchmark::State& state) {
    BoardSet set;
    std::vector<GridElement*> cells;
    // Room for the largest piece's nine cells is made before counting starts, and the same vector
    // goes to each call.
    cells.reserve(16);
    size_t i = 0;
    t_Allocations = 0;
    t_CountAllocations = true;
    for (auto _ : state) {
        const size_t k = i++;
        const Shape& shape = Shapes()[k % Shapes().size()];
        Board& board = set.board(int((k / Shapes().size()) % BOARD_COUNT));
        benchmark::DoNotOptimize(board.CheckIfAvailableOnlyOneSlotForBlock(shape, cells));
    }
    t_CountAllocations = false;
    ReportAllocations(state, t_Allocations);
}
BENCHMARK(BM_CheckIfAvailableOnlyOneSlotForBlock)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace Tolm
