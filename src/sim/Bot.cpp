/*
 * Picks the bot's next move from bit masks: for each filled slot the board gives the box corners
 * where the piece fits, and a corner becomes the anchor cell of the move. One player stops at the
 * first such corner, the other plays out each corner on a copy of the filled cells and scores the
 * result. An empty answer tells the caller that nothing fits. No state is kept between calls.
 */
#include "sim/Bot.h"

#include <tuple>

namespace Tolm::Sim {

namespace {

// A shift by one cell carries bits over a row's edge into the neighbouring row; these masks drop
// the column where they land.
constexpr CellBits NOT_LEFT = Cells::ALL & ~Cells::COLUMNS[0];
constexpr CellBits NOT_RIGHT = Cells::ALL & ~Cells::COLUMNS[GRID_SIZE - 1];

// Cells with an empty neighbour in any of the four directions.
CellBits WithEmptyNeighbour(CellBits empty) {
    // Shifting down by one puts cell i + 1 on bit i, so a set bit says that the right neighbour is
    // empty.
    const CellBits right = (empty >> 1) & NOT_RIGHT;
    const CellBits left = (empty << 1) & NOT_LEFT;
    const CellBits above = empty >> GRID_SIZE;
    const CellBits below = (empty << GRID_SIZE) & Cells::ALL;
    return right | left | above | below;
}

GridCoordinate Anchor(const Footprint& shape, int corner) {
    return shape.AnchorAt(corner);
}

std::optional<BotMove> FirstFit(const BoardState& board, const TrayFootprints& tray) {
    for (int slot = 0; slot < TRAY_SLOT_COUNT; ++slot) {
        const Footprint* shape = tray[size_t(slot)];
        if (!shape || !shape->searchable) continue;
        // Anchors sit at a fixed offset from their box corners, so the lowest corner is the
        // lowest anchor: the first cell from the bottom left.
        const CellBits corners = board.FittingCorners(*shape);
        if (!corners) continue;
        const GridCoordinate anchor = Anchor(*shape, Cells::Lowest(corners));
        return BotMove{slot, anchor.x, anchor.y};
    }
    return std::nullopt;
}

std::optional<BotMove> Heuristic(const BoardState& board, const TrayFootprints& tray) {
    std::optional<BotMove> best;
    // Larger is better, in order: lines, fewer isolated cells, open pairs.
    std::tuple<int, int, int> bestKey{};
    for (int slot = 0; slot < TRAY_SLOT_COUNT; ++slot) {
        const Footprint* shape = tray[size_t(slot)];
        if (!shape || !shape->searchable) continue;
        Cells::ForEach(board.FittingCorners(*shape), [&](int corner) {
            const GridCoordinate anchor = Anchor(*shape, corner);
            const CellBits squares = shape->SquaresAt(anchor.x, anchor.y);
            const CompletedLines lines = board.LinesCompletedBy(squares);
            const CellBits after = (board.filled() | squares) & ~lines.cells();
            // Tuples compare from the left and the isolated count is negated, so one line with
            // three isolated cells (1, -3, ...) beats no line with none (0, 0, ...).
            const std::tuple<int, int, int> key{lines.count(), -IsolatedEmptyCells(after), OpenPairs(after)};
            // The strict comparison keeps the earlier of two equal moves. Testing `best` first
            // matters because the initial zero key would beat a first candidate such as (0, -2,
            // 40).
            if (!best || key > bestKey) {
                best = BotMove{slot, anchor.x, anchor.y};
                bestKey = key;
            }
        });
    }
    return best;
}

}  // namespace

std::optional<BotKind> BotByName(std::string_view name) {
    if (name == "heuristic") return BotKind::Heuristic;
    if (name == "first-fit") return BotKind::FirstFit;
    return std::nullopt;
}

std::string_view BotName(BotKind bot) {
    return bot == BotKind::Heuristic ? "heuristic" : "first-fit";
}

std::string_view BotNames() {
    return "heuristic, first-fit";
}

int IsolatedEmptyCells(CellBits filled) {
    const CellBits empty = Cells::ALL & ~filled;
    return Cells::Count(empty & ~WithEmptyNeighbour(empty));
}

int OpenPairs(CellBits filled) {
    const CellBits empty = Cells::ALL & ~filled;
    // A pair is counted once, at its left or lower cell: a lone empty block of two by two gives 2
    // + 2 = 4.
    return Cells::Count(empty & (empty >> 1) & NOT_RIGHT) + Cells::Count(empty & (empty >> GRID_SIZE));
}

std::optional<BotMove> ChooseMove(BotKind bot, const BoardState& board, const TrayFootprints& tray) {
    return bot == BotKind::Heuristic ? Heuristic(board, tray) : FirstFit(board, tray);
}

}  // namespace Tolm::Sim
