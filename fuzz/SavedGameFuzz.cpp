// The board and tray documents of a saved game: whatever a stored text holds, what the reader
// keeps writes out and reads back unchanged, so a saved game survives any number of restarts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/GridTypes.h"
#include "core/SavedGame.h"
#include "engine/Logger.h"
#include "fuzz/FuzzSupport.h"

using namespace Tolm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Logger::ScopedCapture quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto board = ReadBoardDocument(text)) {
        for (const BoardCellEntry& cell : board->grid) {
            TOLM_FUZZ_CHECK(cell.coordX >= 0 && cell.coordX < GRID_SIZE);
            TOLM_FUZZ_CHECK(cell.coordY >= 0 && cell.coordY < GRID_SIZE);
        }
        const std::string written = WriteBoardDocument(*board);
        const auto reread = ReadBoardDocument(written);
        TOLM_FUZZ_CHECK(reread && *reread == *board);
        TOLM_FUZZ_CHECK(WriteBoardDocument(*reread) == written);
    }
    if (const auto tray = ReadTrayDocument(text)) {
        for (const TraySlotEntry& slot : tray->blocks)
            TOLM_FUZZ_CHECK(slot.blockAngle % 90 == 0 && slot.blockAngle >= 0 && slot.blockAngle < 360);
        // An empty slot is written as the fixed empty entry, so one write normalises the text;
        // from then on it is stable.
        const std::string written = WriteTrayDocument(*tray);
        const auto reread = ReadTrayDocument(written);
        TOLM_FUZZ_CHECK(reread);
        const std::string rewritten = WriteTrayDocument(*reread);
        const auto third = ReadTrayDocument(rewritten);
        TOLM_FUZZ_CHECK(third && *third == *reread);
        TOLM_FUZZ_CHECK(WriteTrayDocument(*third) == rewritten);
    }
    return 0;
}
