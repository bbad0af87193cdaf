// A tutorial step's file: whatever it holds, a step the reader takes can be finished — its
// targets are distinct cells of the board and its tray has a piece — and checking a piece
// against them stays on the board.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/BoardState.h"
#include "core/GridTypes.h"
#include "core/SavedGame.h"
#include "engine/Logger.h"
#include "flow/TutorialData.h"
#include "fuzz/FuzzSupport.h"

using namespace Tolm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Logger::ScopedCapture quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto step = ReadTutorialData(text, error);
    TOLM_FUZZ_CHECK(step.has_value() == error.empty());
    if (!step) return 0;
    const auto& targets = step->targetPositions;
    TOLM_FUZZ_CHECK(!targets.empty());
    for (size_t i = 0; i < targets.size(); ++i) {
        TOLM_FUZZ_CHECK(Cells::Inside(targets[i].x, targets[i].y));
        TOLM_FUZZ_CHECK(std::count(targets.begin(), targets.end(), targets[i]) == 1);
    }
    const TrayDocument tray = TrayDocumentFromJson(step->blockData);
    TOLM_FUZZ_CHECK(std::any_of(tray.blocks.begin(), tray.blocks.end(),
                                [](const TraySlotEntry& slot) { return slot.HasPiece(); }));
    TOLM_FUZZ_CHECK(step->boardData.is_object());
    // The targets as a shape of their own, from their first cell: it always covers them.
    std::vector<GridCoordinate> offsets;
    for (GridCoordinate target : targets)
        offsets.push_back({target.x - targets[0].x, target.y - targets[0].y});
    BoardState board;
    TOLM_FUZZ_CHECK(CanCoverTargets(board, offsets, targets));
    board.Fill(targets.back().x, targets.back().y, GridElementType::Red);
    TOLM_FUZZ_CHECK(!CanCoverTargets(board, offsets, targets));
    return 0;
}
