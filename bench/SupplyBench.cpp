// The searches run per tray and per placement: the best-fit shape for a new tray and the
// suggestion among the tray's pieces, each beside the cell-by-cell reference search over the
// board's own line check, on mid-game boards and on the empty board.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Board.h"
#include "core/GridElement.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "pieces/Block.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/standins/StandIns.h"
#include "services/Consts.h"
#include "services/RemoteConfigure.h"
#include "supply/BestFit.h"
#include "supply/BlockSetting.h"
#include "supply/BlockSpawner.h"

namespace Tolm {
namespace {

// Indexes 0 to 15 are the part-filled boards and index 16, one past this count, is the empty one.
// The mid-game benchmarks take their index modulo this count, so they never reach the empty board.
constexpr int BOARD_COUNT = 16;
// Fixed, so that every SupplySet fills its boards from the same random sequence. A search and its
// reference build separate sets, and their times compare only because the boards match.
constexpr uint64_t SEED = 20240611;

// A spawner beside each of 16 boards that are 40–60 % full, with two nearly full rows and one
// nearly full column each, so that placements complete lines as they do in play; and one
// empty board. Builds its own engine unless one is already running.
class SupplySet {
public:
    // The order matters: the engine must exist before any object, the palette and catalogue go in
    // before each component is initialised, and the boards are filled before the spawners load
    // their blocks.
    SupplySet() {
        // With an engine already running, m_Engine stays null, which is how the destructor knows
        // that the engine is not its own to shut down.
        if (!Engine::Exists()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "tolm-bench-XXXXXX").string();
            m_DataDir = mkdtemp(pattern.data()) ? pattern : std::filesystem::temp_directory_path().string();
            EngineSettings settings;
            settings.dataDir = m_DataDir;
            settings.assetsDir = std::string(TOLM_SOURCE_DIR) + "/assets";
            settings.headless = true;
            m_Engine = std::make_unique<Engine>(m_Platform, settings);
        }
        Engine& engine = Engine::Get();
        m_Tile = std::make_shared<Sprite>();
        m_Root = engine.CreateObject("SupplyBench");
        auto catalogue = LoadBlockSetting(ReadCatalogue());
        RemoteConfigure::Instance()->canFitBlockIdArray = ParseIdList(Consts::PREFS_BLOCK_FOR_FIT_STRING.def);
        RemoteConfigure::Instance()->spawnRules.clear();  // the tray deals the everyday shapes 1 … 9
        Random random(SEED);
        // The bound is inclusive, so this makes 17 pairs. The fill loop below stops at 16 and
        // leaves the last board empty. A board and its spawner share an index in the two vectors.
        for (int b = 0; b <= BOARD_COUNT; ++b) {
            Board* board = MakeBoard(engine);
            BlockSpawner* spawner = MakeSpawner(engine, board, catalogue ? *catalogue : NewBlockSetting{});
            m_Boards.push_back(board);
            m_Spawners.push_back(spawner);
        }
        // Twelve frames of 1/60 s give the new objects 0.2 s of engine time before their cells are
        // touched.
        for (int frame = 0; frame < 12; ++frame) engine.Frame(1.0f / 60);
        for (int b = 0; b < BOARD_COUNT; ++b) FillMidGame(*m_Boards[size_t(b)], random);
        // Runs after the fill, so a spawner that looks at its board here meets the mid-game
        // position. The empty board's spawner is loaded too.
        for (BlockSpawner* spawner : m_Spawners) spawner->LoadSavedBlocks();
    }
    ~SupplySet() {
        if (m_Engine) {
            // The engine is shut down before its data directory goes, and while the platform it
            // was built on is still alive.
            m_Engine.reset();
            std::error_code ignored;
            std::filesystem::remove_all(m_DataDir, ignored);
        } else {
            // A borrowed engine lives on, so only this set's objects are removed; all of them were
            // created beneath m_Root.
            Engine::Get().Destroy(m_Root);
        }
    }

    Board& board(int i) { return *m_Boards[size_t(i)]; }
    BlockSpawner& spawner(int i) { return *m_Spawners[size_t(i)]; }
    Board& emptyBoard() { return *m_Boards.back(); }
    BlockSpawner& emptySpawner() { return *m_Spawners.back(); }

private:
    static std::string ReadCatalogue() {
        // A catalogue that cannot be read gives an empty string here, not an error. If parsing
        // then yields nothing, the constructor falls back to a default NewBlockSetting.
        const auto text = Engine::Get().resources().LoadText(BLOCK_CATALOGUE_RESOURCE);
        return text ? *text : std::string();
    }

    Board* MakeBoard(Engine& engine) {
        GameObject* object = engine.CreateObject("Board", m_Root);
        GameObject* container = engine.CreateObject("Container", object);
        Board* board = object->AddComponent<Board>();
        // The palette reports 8 types, matching the types 1 to 8 that FillMidGame draws, and gives
        // them all the same blank sprite. The callbacks capture this, so the set must stay where
        // it was built.
        board->SetPalette({[] { return 8; },
                           [this](GridElementType t) {
                               return GridElementTypeData{t, m_Tile};
                           }});
        board->Configure(
            container,
            {"GridElement", [this, &engine](GameObject* parent) {
                 GameObject* cell = engine.CreateObject("GridElement", parent);
                 auto* back = engine.CreateObject("Background", cell)->AddComponent<SpriteRenderer>();
                 auto* front = engine.CreateObject("Foreground", cell)->AddComponent<SpriteRenderer>();
                 cell->AddComponent<GridElement>()->Configure(back, front, m_Tile);
                 return cell;
             }});
        board->Initialize({});
        return board;
    }

    // The catalogue comes by value because Configure takes it by move; each spawner so gets its
    // own copy.
    BlockSpawner* MakeSpawner(Engine& engine, Board* board, NewBlockSetting catalogue) {
        GameObject* object = engine.CreateObject("BlockSpawner", m_Root);
        GameObject* container = engine.CreateObject("Blocks", object);
        std::vector<GameObject*> slots;
        // Three slots, the same number that the reference suggestion walks through.
        for (int i = 0; i < 3; ++i) slots.push_back(engine.CreateObject("Slot", object));
        auto* spawner = object->AddComponent<BlockSpawner>();
        spawner->Configure({container, slots, std::move(catalogue), board});
        spawner->SetPalette({[] { return 8; },
                             [this](GridElementType t) {
                                 return GridElementTypeData{t, m_Tile};
                             }});
        spawner->Initialize();
        return spawner;
    }

    // Works on a plain array first, where cell (x, y) sits at x * GRID_SIZE + y, and writes to the
    // board only once the pattern is settled.
    void FillMidGame(Board& board, Random& random) {
        const float target = random.Range(0.4f, 0.6f);
        std::array<bool, GRID_IN_ROW_SIZE> filled{};
        // The two draws may coincide, in which case the board gets one prepared row instead of
        // two.
        const int rowA = random.Range(0, GRID_SIZE), rowB = random.Range(0, GRID_SIZE);
        const int column = random.Range(0, GRID_SIZE);
        for (int i = 0; i < GRID_SIZE; ++i) {
            filled[size_t(i * GRID_SIZE + rowA)] = filled[size_t(i * GRID_SIZE + rowB)] = true;
            filled[size_t(column * GRID_SIZE + i)] = true;
        }
        // Four draws each for rowA and the column; a repeated draw hits the same gap, so there may
        // be fewer than four distinct ones.
        for (int holes = 0; holes < 4; ++holes) {
            filled[size_t(random.Range(0, GRID_SIZE) * GRID_SIZE + rowA)] = false;
            filled[size_t(column * GRID_SIZE + random.Range(0, GRID_SIZE))] = false;
        }
        filled[size_t(random.Range(0, GRID_SIZE) * GRID_SIZE + rowB)] = false;
        int count = 0;
        for (bool cell : filled) count += cell;
        // Tops up to the target share: a target of 0.5 fills half of the cells. A board already
        // past it is left as it is. The target stays near 0.6 at most, so a free cell remains to
        // be drawn and the loop ends.
        while (count < int(target * GRID_IN_ROW_SIZE)) {
            const size_t i = size_t(random.Range(0, GRID_IN_ROW_SIZE));
            if (!filled[i]) filled[i] = true, ++count;
        }
        // Range excludes its upper bound, so the types run from 1 to 8.
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int y = 0; y < GRID_SIZE; ++y)
                if (filled[size_t(x * GRID_SIZE + y)])
                    board.GetElement(x, y)->FillWithData({GridElementType(random.Range(1, 9)), m_Tile});
        // The cells were filled directly on the elements, so this waits until the last one is in
        // place.
        board.ConfigureTypeCountCollection();
    }

    std::string m_DataDir;
    // Declaration order counts: the platform is built from these services and the engine from the
    // platform, and destruction runs the other way.
    StandInServices m_Services{StandInOptions{}};
    HeadlessPlatform m_Platform{m_Services.services()};
    std::unique_ptr<Engine> m_Engine;
    SpritePtr m_Tile;
    // The engine owns the objects behind this and the pointers below; the set only refers to them.
    GameObject* m_Root = nullptr;
    std::vector<Board*> m_Boards;
    std::vector<BlockSpawner*> m_Spawners;
};

// The set is built outside the timed loop, so only the search is measured. Iterations go round the
// 16 boards, the seventeenth returning to board 0.
void BM_BestFitMidGame(benchmark::State& state) {
    SupplySet set;
    int i = 0, found = 0;
    for (auto _ : state) {
        int id, x, y, lines;
        BlockAngle angle;
        found += set.spawner(i++ % BOARD_COUNT).FindBlockForBestMatching(id, angle, x, y, lines);
        benchmark::DoNotOptimize(id);
    }
    // Averaged over the iterations: a total of 12 in 16 iterations reads 0.75.
    state.counters["found/iter"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
// Each of the nine repetitions runs the function afresh and rebuilds the set; only the aggregates
// are printed.
BENCHMARK(BM_BestFitMidGame)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_BestFitMidGameReference(benchmark::State& state) {
    SupplySet set;
    int i = 0;
    for (auto _ : state) {
        const int b = i++ % BOARD_COUNT;
        // The candidate shapes come from the spawner of the same board, so both searches choose
        // from the same data.
        benchmark::DoNotOptimize(ReferenceFindBestFit(set.board(b), set.spawner(b).blockSpawnDatas()));
    }
}
BENCHMARK(BM_BestFitMidGameReference)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_BestFitEmptyBoard(benchmark::State& state) {
    SupplySet set;
    for (auto _ : state) {
        int id, x, y, lines;
        BlockAngle angle;
        benchmark::DoNotOptimize(set.emptySpawner().FindBlockForBestMatching(id, angle, x, y, lines));
    }
}
BENCHMARK(BM_BestFitEmptyBoard)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_BestFitEmptyBoardReference(benchmark::State& state) {
    SupplySet set;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ReferenceFindBestFit(set.emptyBoard(), set.emptySpawner().blockSpawnDatas()));
}
BENCHMARK(BM_BestFitEmptyBoardReference)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_SuggestionsMidGame(benchmark::State& state) {
    SupplySet set;
    int i = 0;
    for (auto _ : state) {
        BlockSpawner& spawner = set.spawner(i++ % BOARD_COUNT);
        // The outcome is read from the spawner's suggestedElements, not from a return value.
        spawner.CheckAndHighlightSuggestions();
        benchmark::DoNotOptimize(spawner.suggestedElements().size());
    }
}
BENCHMARK(BM_SuggestionsMidGame)->Repetitions(9)->ReportAggregatesOnly(true);

// The reference suggestion: the cell-by-cell search, then the cells of its placement.
void BM_SuggestionsMidGameReference(benchmark::State& state) {
    SupplySet set;
    std::vector<GridElement*> suggested;
    // Reserved up front, and clear keeps the capacity, so the timed loop need not allocate for the
    // cells.
    suggested.reserve(MAX_BLOCK_SQUARES);
    int i = 0;
    for (auto _ : state) {
        const int b = i++ % BOARD_COUNT;
        BlockSpawner& spawner = set.spawner(b);
        // A slot without a block keeps its null entry, so positions still match slot numbers.
        std::array<const std::vector<GridCoordinate>*, 3> pieces{};
        for (int slot = 0; slot < 3; ++slot)
            if (const Block* block = spawner.GetBlock(slot))
                pieces[size_t(slot)] = &block->relativeGridCoordinates();
        const SuggestionResult best = ReferenceFindSuggestion(set.board(b), pieces);
        // Only a placement completing at least three lines is turned into cells; with two, the
        // list stays empty. A piece placed at (4, 2) with an offset of (1, 0) contributes cell (5,
        // 2).
        suggested.clear();
        if (best.found && best.lines >= 3)
            for (const GridCoordinate& o : *pieces[size_t(best.slot)])
                suggested.push_back(set.board(b).GetElement(best.x + o.x, best.y + o.y));
        benchmark::DoNotOptimize(suggested.size());
    }
}
BENCHMARK(BM_SuggestionsMidGameReference)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace Tolm
