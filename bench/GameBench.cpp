// The whole game headless: one frame while the finger drags a piece over a mid-game board (hover
// evaluation, line preview, highlights, tweens), and a whole scripted game from boot to game over.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchGame.h"
#include "Measured.h"
#include "app/HeadlessDriver.h"
#include "content/Scenes.h"
#include "core/Board.h"
#include "core/GridElement.h"
#include "engine/Engine.h"
#include "flow/GameManager.h"
#include "pieces/Block.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/standins/StandIns.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "supply/BlockSetting.h"
#include "supply/BlockSpawner.h"

namespace {

using namespace Tolm;
namespace fs = std::filesystem;

constexpr uint64_t SEED = 11;

// Rows from the top (row 9): about 40 % filled, two rows and a column one or two short.
const std::vector<std::string> MID_GAME = {
    "XX..X.....", "X...XX..X.", "XXX.X...XX", "....X..X..", "X.XXX.XX.X",
    "XXXX.XXXXX", "..X.X..X..", "X...X.X..X", "XX..X...XX", "XXXXXXX..X",
};

// Rows from the top (row 9): a third filled, with rows and a column a few cells short, so that
// many hovers are legal and some complete lines.
const std::vector<std::string> OPEN_GAME = {
    "XXXX..XXXX", "..........", "....X.....", ".X.......X", "XXXXXXXXX.",
    ".........X", "......X..X", "X...X....X", "....X....X", "XXXXXXX...",
};

using HeadlessGame = Bench::BenchGame;

// Each iteration is one frame with one finger movement: the piece follows, every square is
// rescaled, the drop is evaluated and the board's highlights are redrawn. The finger walks a
// loop over the board that passes legal drops, drops that complete lines and illegal ones.
// The first piece of the tray held with its first square over (3, 3) of the mid-game board;
// the finger stays down at the point returned (none, with the benchmark skipped, on a failure).
std::optional<Vector2> HoldOverMidGame(HeadlessGame& game, benchmark::State& state) {
    if (!game.ready) {
        state.SkipWithError("the game did not reach play");
        return std::nullopt;
    }
    game.SetBoard(MID_GAME);
    game.SetTray({9, 8, 6}, {3, 3, 3});  // corner5, T4, square2
    std::string error;
    const auto start = game.driver().DragPiece(0, 3, 3, error);
    if (!start || !error.empty()) {
        state.SkipWithError(("drag: " + error).c_str());
        return std::nullopt;
    }
    return start;
}

void BM_FrameWhileDraggingOverMidGameBoard(benchmark::State& state) {
    HeadlessGame game(SEED);
    const auto start = HoldOverMidGame(game, state);
    if (!start) return;
    std::vector<Vector2> path;
    const float cell = 61;  // about one cell in screen pixels
    for (int i = 0; i < 8; ++i)
        path.push_back({start->x + cell * float(i % 4), start->y - cell * float(i / 4)});
    size_t step = 0;
    for (auto _ : state) {
        Bench::Measured([&] { game.driver().Move(path[step]); });
        step = (step + 1) % path.size();
    }
    const Block* held = game.game().spawner()->GetBlock(0);
    if (!held || held->gameObject().localScale().x != 1.0f)
        return state.SkipWithError("the piece was not held at full size while dragged");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWhileDraggingOverMidGameBoard)->Repetitions(9)->ReportAggregatesOnly(true);

// The finger rests over the board: the preview is still worked out every frame from where the
// piece is, so what it shows is what letting go would do.
void BM_FrameWhileHoldingStillOverMidGameBoard(benchmark::State& state) {
    HeadlessGame game(SEED);
    if (!HoldOverMidGame(game, state)) return;
    for (auto _ : state) game.driver().Step(1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWhileHoldingStillOverMidGameBoard)->Repetitions(9)->ReportAggregatesOnly(true);

// The drop evaluation alone, as each finger movement runs it: the held piece is put with its first
// square over every cell of the board in turn (and a ring of cells off it), a little off the cell
// centre as a finger is, and the game works out the covered cells, the lines and the preview.
// Arguments: the tray slot; 0 every cell in turn, 1 only the legal drops among them (each
// previews other cells than the last), 2 a finger gliding over the board.
void BM_DropEvaluation(benchmark::State& state) {
    HeadlessGame game(SEED);
    if (!game.ready) return state.SkipWithError("the game did not reach play");
    game.SetBoard(OPEN_GAME);
    game.SetTray({4, 3, 8}, {3, 3, 3});  // line3, line2, T4
    const int slot = int(state.range(0));
    std::string error;
    if (!game.driver().DragPiece(slot, 3, 3, error) || !error.empty())
        return state.SkipWithError(("drag: " + error).c_str());
    game.driver().Step(30);  // the piece has grown to full size
    Block* piece = game.game().spawner()->GetBlock(slot);
    const Board& board = *game.game().board();
    const Vector3 toCell00 =
        board.GetElement(0, 0)->gameObject().position() - piece->elements().front()->position();
    std::vector<Vector3> positions;
    if (state.range(1) == 2) {
        // A finger gliding row by row, an eighth of a cell per movement, as a drag feeds the hovers.
        for (int y = -1; y <= GRID_SIZE; ++y)
            for (int step = -8; step <= 8 * GRID_SIZE; ++step)
                positions.push_back(piece->gameObject().position() + toCell00 +
                                    Vector3{float(step) / 8, float(y) + 0.2f, 0});
    } else {
        for (int x = -1; x <= GRID_SIZE; ++x)
            for (int y = -1; y <= GRID_SIZE; ++y) {
                const Vector3 jitter{0.13f * float((x + 2 * y) % 3), -0.11f * float((2 * x + y) % 3), 0};
                positions.push_back(piece->gameObject().position() + toCell00 +
                                    Vector3{float(x), float(y), 0} + jitter);
            }
    }
    if (state.range(1) == 1) {
        std::erase_if(positions, [&](Vector3 at) {
            piece->gameObject().SetPosition(at);
            game.game().CalculateBreakingElements(piece);
            return !game.game().canPlaceBlock();
        });
        if (positions.empty()) return state.SkipWithError("no legal drop");
    }
    size_t i = 0;
    long legal = 0, lines = 0;
    for (auto _ : state) {
        Bench::Measured([&] {
            piece->gameObject().SetPosition(positions[i++ % positions.size()]);
            game.game().CalculateBreakingElements(piece);
        });
        legal += game.game().canPlaceBlock();
        lines += game.game().brokenLines();
    }
    state.counters["legal/iter"] = benchmark::Counter(double(legal), benchmark::Counter::kAvgIterations);
    state.counters["lines/iter"] = benchmark::Counter(double(lines), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DropEvaluation)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Repetitions(5)->ReportAggregatesOnly(true);

// The first cell (column outer, row inner) where the piece's squares all land on empty cells.
bool FirstPlace(const GameManager& game, const Block& piece, int& col, int& row) {
    const Board& board = *game.board();
    for (col = 0; col < GRID_SIZE; ++col)
        for (row = 0; row < GRID_SIZE; ++row) {
            bool fits = true;
            for (const GridCoordinate& offset : piece.relativeGridCoordinates()) {
                const GridElement* cell = board.GetElement(col + offset.x, row + offset.y);
                if (!cell || cell->isFilled()) {
                    fits = false;
                    break;
                }
            }
            if (fits) return true;
        }
    return false;
}

// Plays one game to its end, each piece into the first place it fits, and writes it down as the
// script that plays it again.
std::string RecordGreedyGame(int& drops) {
    HeadlessGame game(SEED);
    if (!game.ready) return {};
    std::ostringstream script;
    script << "until Playing\n";
    for (drops = 0; drops < 200 && game.game().state() == GameState::Playing; ++drops) {
        bool dropped = false;
        for (int slot = 0; slot < BlockSpawner::SLOT_COUNT && !dropped; ++slot) {
            const Block* piece = game.game().spawner()->GetBlock(slot);
            int col = 0, row = 0;
            if (!piece || !piece->canMove() || !FirstPlace(game.game(), *piece, col, row)) continue;
            std::string error;
            if (!game.driver().DropPiece(slot, col, row, error)) return {};
            game.driver().Step(30);
            script << "drop " << slot << " " << col << " " << row << "\nwait 0.5\n";
            dropped = true;
        }
        if (!dropped) break;
    }
    if (!game.driver().RunUntil(GameState::Lose, 10)) return {};
    script << "until Lose 10\nwait 4\n";
    return script.str();
}

// The replay alone: each game boots outside the timing, so what is measured is the play.
void BM_WholeScriptedGame(benchmark::State& state) {
    int drops = 0;
    const std::string script = RecordGreedyGame(drops);
    if (script.empty()) return state.SkipWithError("the greedy game did not play to its end");
    long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<HeadlessGame>(SEED);
        std::istringstream in(script);
        state.ResumeTiming();
        int status = 0;
        Bench::Measured([&] { status = game->driver().RunScript(in); });
        if (status != 0) return state.SkipWithError("the script did not replay");
        frames = game->driver().engine().clock().frameCount;
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = double(frames);
    state.counters["drops"] = double(drops);
}
BENCHMARK(BM_WholeScriptedGame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
