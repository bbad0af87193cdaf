// What the board does per finger movement and per tray, on mid-game boards: the drop evaluation
// the placement loop runs on each hover, the line checks and the fit tests.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/Board.h"
#include "core/GridElement.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/Random.h"
#include "engine/Render.h"

// Counts allocations made inside a measured loop, so a hot path that starts allocating shows up
// in the report as allocs/iter. The library's operator delete frees with free(), which matches.
namespace {
thread_local bool t_CountAllocations = false;
thread_local long t_Allocations = 0;
}  // namespace

[[gnu::noinline]] void* operator new(size_t size) {
    if (t_CountAllocations) ++t_Allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

namespace Tolm {
namespace {

constexpr int BOARD_COUNT = 16;
constexpr uint64_t SEED = 20240611;

class SilentAudio final : public AudioDevice {
public:
    void Play(const std::shared_ptr<const AudioClip>&, float) override {}
};

class BenchPlatform final : public Platform {
public:
    double RealSeconds() const override { return 0; }
    LocalDateTime LocalNow() const override { return {2026, 1, 15, 10, 0, 0}; }
    AudioDevice& audio() override { return m_Audio; }
    PlatformServices& services() override {
        assert(false && "the board benchmarks use no platform services");
        std::abort();
    }

private:
    SilentAudio m_Audio;
};

using Shape = std::vector<GridCoordinate>;

// Everyday shapes: square, dominoes, lines of 3 to 5, an L, a T, 2 × 2 and 3 × 3.
const std::vector<Shape>& Shapes() {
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

// One hover: the world points under a piece's squares, as the dragged piece draws them.
struct Drop {
    int board = 0;
    int shape = 0;
    std::vector<Vector3> squares;
};

// Boards 40–60 % full, each with two nearly full rows and a nearly full column, so that
// drops complete lines as they do in play.
class BoardSet {
public:
    BoardSet() : m_Engine(m_Platform, Settings()) {
        m_Tile = std::make_shared<Sprite>();
        Random random(SEED);
        for (int b = 0; b < BOARD_COUNT; ++b) {
            GameObject* object = m_Engine.CreateObject("Board");
            object->SetLocalPosition({0, 1.15f, 0});
            GameObject* container = m_Engine.CreateObject("Container", object);
            Board* board = object->AddComponent<Board>();
            board->SetPalette({[] { return 8; },
                               [this](GridElementType t) {
                                   return GridElementTypeData{t, m_Tile};
                               }});
            board->Configure(container, CellTemplate());
            board->Initialize({});
            m_Boards.push_back(board);
        }
        for (int frame = 0; frame < 12; ++frame) m_Engine.Frame(1.0f / 60);
        for (Board* board : m_Boards) FillMidGame(*board, random);
        BuildDrops(random);
    }

    Engine& engine() { return m_Engine; }
    Board& board(int i) { return *m_Boards[size_t(i)]; }
    const std::vector<Drop>& drops() const { return m_Drops; }
    // Legal placements only: the cells each would cover, in square order.
    const std::vector<std::pair<int, std::vector<GridElement*>>>& placements() const { return m_Placements; }
    GridElementTypeData PieceColour() const { return {GridElementType::Green, m_Tile}; }

private:
    static EngineSettings Settings() {
        EngineSettings s;
        s.headless = true;
        s.dataDir = "/tmp";
        return s;
    }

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

    void FillMidGame(Board& board, Random& random) {
        const float target = random.Range(0.4f, 0.6f);
        enum : char { EMPTY, FILLED, HOLE };
        std::array<char, GRID_IN_ROW_SIZE> cells{};
        auto at = [&cells](int x, int y) -> char& { return cells[size_t(x * GRID_SIZE + y)]; };
        const int rowA = random.Range(0, GRID_SIZE / 2), rowB = random.Range(GRID_SIZE / 2, GRID_SIZE);
        const int column = random.Range(0, GRID_SIZE);
        for (int i = 0; i < GRID_SIZE; ++i) at(i, rowA) = at(i, rowB) = at(column, i) = FILLED;
        // One hole in a row, two side by side in another, one in the column: single squares,
        // dominoes and longer pieces through them complete lines.
        const int holeA = random.Range(0, GRID_SIZE), holeB = random.Range(0, GRID_SIZE - 1);
        at(holeA, rowA) = HOLE;
        at(holeB, rowB) = at(holeB + 1, rowB) = HOLE;
        at(column, random.Range(0, GRID_SIZE)) = HOLE;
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

    // Hovers that complete lines (what costs), twice as many legal ones that do not, and as
    // many again over filled cells or off the board.
    void BuildDrops(Random& random) {
        for (int b = 0; b < BOARD_COUNT; ++b) {
            Board& board = *m_Boards[size_t(b)];
            GameObject* container = board.GetElement(0, 0)->gameObject().parent();
            std::vector<Drop> completing, plain, illegal;
            for (int s = 0; s < int(Shapes().size()); ++s) {
                const Shape& shape = Shapes()[size_t(s)];
                for (int x = 0; x < GRID_SIZE; ++x) {
                    for (int y = 0; y < GRID_SIZE; ++y) {
                        std::vector<GridElement*> cells;
                        for (GridCoordinate o : shape) {
                            GridElement* cell = board.GetElement(x + o.x, y + o.y);
                            if (!cell || cell->isFilled()) break;
                            cells.push_back(cell);
                        }
                        Drop drop{b, s, {}};
                        // A finger is never exactly at a cell centre.
                        const float jx = random.Range(-0.4f, 0.4f), jy = random.Range(-0.4f, 0.4f);
                        for (GridCoordinate o : shape)
                            drop.squares.push_back(
                                container->TransformPoint({x + o.x - 4.5f + jx, y + o.y - 4.5f + jy, 0}));
                        if (cells.size() != shape.size()) {
                            illegal.push_back(std::move(drop));
                            continue;
                        }
                        int lines = 0;
                        board.CheckElementsCanBreak(cells, int(cells.size()), lines);
                        m_Placements.push_back({b, cells});
                        (lines > 0 ? completing : plain).push_back(std::move(drop));
                    }
                }
            }
            Shuffle(plain, random);
            Shuffle(illegal, random);
            plain.resize(std::min(plain.size(), 2 * completing.size()));
            illegal.resize(std::min(illegal.size(), completing.size()));
            std::vector<Drop> drops = completing;
            drops.insert(drops.end(), plain.begin(), plain.end());
            drops.insert(drops.end(), illegal.begin(), illegal.end());
            // A drag hovers over one board: shuffle within each board, keep the boards apart.
            Shuffle(drops, random);
            m_Drops.insert(m_Drops.end(), drops.begin(), drops.end());
        }
        Shuffle(m_Placements, random);
        std::stable_sort(m_Placements.begin(), m_Placements.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    template <class T>
    static void Shuffle(std::vector<T>& list, Random& random) {
        for (size_t i = list.size(); i > 1; --i)
            std::swap(list[i - 1], list[size_t(random.Range(0, int(i)))]);
    }

    BenchPlatform m_Platform;
    Engine m_Engine;
    SpritePtr m_Tile;
    std::vector<Board*> m_Boards;
    std::vector<Drop> m_Drops;
    std::vector<std::pair<int, std::vector<GridElement*>>> m_Placements;
};

// The placement loop's lists: fields reused across hovers.
struct HoverLists {
    HoverLists() {
        checking.reserve(16);
        willBreak.reserve(GRID_IN_ROW_SIZE);
        onPlacedBlock.reserve(16);
    }
    std::vector<GridElement*> checking, willBreak, onPlacedBlock;
    int brokenLines = 0;
    bool canPlace = false;
};

bool Contains(const std::vector<GridElement*>& cells, const GridElement* cell) {
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

// The evaluation of one hover, step by step as the placement loop runs it.
void EvaluateDrop(Board& board, const Drop& drop, const GridElementTypeData& colour, HoverLists& l) {
    board.UnhighlightAllElements();
    l.checking.clear();
    l.willBreak.clear();
    l.onPlacedBlock.clear();
    l.canPlace = false;
    for (const Vector3& square : drop.squares) {
        GridElement* cell = board.GetElementByWorldPosition(square);
        if (cell && !cell->isFilled() && !Contains(l.checking, cell)) l.checking.push_back(cell);
    }
    if (l.checking.size() != drop.squares.size()) return;
    for (GridElement* cell : l.checking) cell->Highlight(colour);
    const std::vector<GridElement*>& broken = board.HandleBreakingElements(l.checking, l.brokenLines);
    l.willBreak.assign(broken.begin(), broken.end());
    for (GridElement* cell : l.willBreak) cell->Highlight(colour);
    for (const Vector3& square : drop.squares) {
        GridElement* cell = board.GetElementByWorldPosition(square);
        if (cell && Contains(l.willBreak, cell)) l.onPlacedBlock.push_back(cell);
    }
    l.canPlace = true;
}

void ReportAllocations(benchmark::State& state, long allocations) {
    state.counters["allocs/iter"] =
        benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}

void BM_DropEvaluation(benchmark::State& state) {
    BoardSet set;  // one engine at a time: each benchmark builds and drops its own
    const GridElementTypeData colour = set.PieceColour();
    HoverLists lists;
    size_t i = 0, lines = 0;
    t_Allocations = 0;
    t_CountAllocations = true;
    for (auto _ : state) {
        const Drop& drop = set.drops()[i++ % set.drops().size()];
        EvaluateDrop(set.board(drop.board), drop, colour, lists);
        lines += size_t(lists.brokenLines);
        benchmark::DoNotOptimize(lists.canPlace);
    }
    t_CountAllocations = false;
    ReportAllocations(state, t_Allocations);
    state.counters["lines/iter"] = benchmark::Counter(double(lines), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DropEvaluation)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_HandleBreakingElements(benchmark::State& state) {
    BoardSet set;
    size_t i = 0;
    int lines = 0;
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

void BM_CheckIfAvailableOnlyOneSlotForBlock(benchmark::State& state) {
    BoardSet set;
    std::vector<GridElement*> cells;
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
