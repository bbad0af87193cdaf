// Whole games played by a first-fit bot through the headless driver, as a script would: it reads
// the state dump, plays the tutorial of the first start, drops each piece on the first cell where
// it fits, and replays after each loss.
// The sanitizer run plays 100 games (ten seeds of ten); the plain suite one game per seed.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/HeadlessGame.h"
#include "app/StateDump.h"
#include "core/BoardState.h"
#include "sim/Bot.h"
#include "support/EngineFixture.h"

namespace Tolm::Testing {
namespace {

#ifndef TOLM_SOAK_GAMES_PER_SEED
#define TOLM_SOAK_GAMES_PER_SEED 1
#endif

constexpr int MAX_DROPS_PER_GAME = 400;

struct Move {
    int slot, col, row;
};

// The simulator's first-fit bot on the board and tray of the dump: the first slot, then the
// first cell from the bottom left, where every square of the piece lands on an empty cell; in
// the tutorial only the marked cells count as empty.
std::optional<Move> FirstFit(const nlohmann::json& dump) {
    BoardState board;
    for (const auto& cell : dump["grid"])
        board.Fill(cell["coordX"].get<int>(), cell["coordY"].get<int>(), GridElementType::Blue);
    if (dump["tutorial"].get<bool>()) {
        CellBits targets = 0;
        for (const auto& cell : dump["suggested"])
            targets |= Cells::Bit(cell["coordX"].get<int>(), cell["coordY"].get<int>());
        board.Fill(Cells::ALL & ~targets, GridElementType::Blue);
    }
    std::array<Footprint, TRAY_SLOT_COUNT> footprints{};
    Sim::TrayFootprints tray{};
    for (int slot = 0; slot < TRAY_SLOT_COUNT; ++slot) {
        const auto& piece = dump["tray"][size_t(slot)];
        if (piece.is_null() || !piece["canMove"].get<bool>()) continue;
        std::vector<GridCoordinate> offsets;
        for (const auto& offset : piece["relative"])
            offsets.push_back({offset[0].get<int>(), offset[1].get<int>()});
        footprints[size_t(slot)] = Footprint::Of(offsets);
        tray[size_t(slot)] = &footprints[size_t(slot)];
    }
    const std::optional<Sim::BotMove> move = Sim::ChooseMove(Sim::BotKind::FirstFit, board, tray);
    // The drop aims the piece's first square, which is its anchor: relative offsets start at (0, 0).
    if (!move) return std::nullopt;
    return Move{move->slot, move->x, move->y};
}

class Soak : public ::testing::TestWithParam<uint64_t> {};

TEST_P(Soak, FirstFitGamesPlayToTheEndAndReplay) {
    TempDir data;
    GameSetup setup = GameSetup::For(data.path(), SourcePath("assets"));
    setup.engine.seed = GetParam();
    setup.standIns.ads = AdsMode::Off;  // the games, not the ads between them
    HeadlessGame game(std::move(setup));
    HeadlessDriver& driver = game.driver();
    ASSERT_TRUE(driver.RunUntil(GameState::Playing, 60));
    int lost = 0;
    long drops = 0;
    for (int g = 0; g < TOLM_SOAK_GAMES_PER_SEED; ++g) {
        int moves = 0, idle = 0;
        while (moves < MAX_DROPS_PER_GAME && idle < 10 * 60) {
            const auto dump = nlohmann::json::parse(StateDumpText(game.engine()));
            if (dump["state"] != "Playing") break;
            const std::optional<Move> move = FirstFit(dump);
            if (!move) {
                ++idle;
                driver.Step(1);  // the game is about to find that nothing fits
                continue;
            }
            idle = 0;
            std::string error;
            ASSERT_TRUE(driver.DropPiece(move->slot, move->col, move->row, error))
                << "game " << g << ", drop " << moves << ": " << error;
            driver.Step(30);
            ++moves;
        }
        drops += moves;
        ASSERT_TRUE(driver.RunUntil(GameState::Lose, 30)) << "game " << g << " did not end";
        ++lost;
        std::string error;
        bool replayed = false;
        for (int i = 0; i < 20 * 60 && !replayed; ++i) {
            replayed = driver.Tap("GameOverReplayButton", error);
            if (!replayed) driver.Step(1);
        }
        ASSERT_TRUE(replayed) << "game " << g << ": " << error;
        ASSERT_TRUE(driver.RunUntil(GameState::Playing, 10)) << "game " << g;
    }
    EXPECT_EQ(lost, TOLM_SOAK_GAMES_PER_SEED);
    RecordProperty("drops", int(drops));
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, ::testing::Range<uint64_t>(1, 11));

}  // namespace
}  // namespace Tolm::Testing
