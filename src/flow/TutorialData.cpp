/*
 * Turns the JSON text of a tutorial step into a TutorialData, stopping at the first problem with a
 * reason in the error string. The checks run from parsing through the targets and the two embedded
 * documents to the tray, which must hold a piece. CanCoverTargets is a separate test that needs a
 * board as well, so the reader does not call it.
 */
#include "flow/TutorialData.h"

#include <algorithm>
#include <cmath>

#include "core/BoardState.h"
#include "core/SavedGame.h"
#include "engine/Json.h"

namespace Tolm {

namespace {

using Json = nlohmann::ordered_json;

// A step is a board, a tray and a few targets: a few kilobytes at most.
constexpr JsonLimits STEP_LIMITS{256 * 1024, 8};

// The value is read as a double so that 3.0 passes and 2.5 does not; the negated range test also
// turns away NaN. The range is checked before the cast to int, which would be undefined for a
// value too large.
std::optional<int> ReadCell(const Json& entry, std::string_view key) {
    const Json* value = FindMember(entry, key);
    if (!value || !value->is_number()) return std::nullopt;
    const double d = value->get<double>();
    if (!(d >= 0 && d < GRID_SIZE) || d != std::floor(d)) return std::nullopt;
    return int(d);
}

bool Contains(std::span<const GridCoordinate> cells, GridCoordinate cell) {
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

}  // namespace

std::optional<TutorialData> ReadTutorialData(std::string_view text, std::string& error) {
    std::string parseError;
    const std::optional<Json> root = ParseJson(text, STEP_LIMITS, &parseError);
    if (!root || !root->is_object()) {
        error = root ? "not a JSON object" : "not JSON" + (parseError.empty() ? "" : ": " + parseError);
        return std::nullopt;
    }
    TutorialData step;
    const Json* targets = FindMember(*root, "targetPositions");
    if (!targets || !targets->is_array() || targets->empty()) {
        error = "no target positions";
        return std::nullopt;
    }
    for (const Json& entry : *targets) {
        const std::optional<int> x = entry.is_object() ? ReadCell(entry, "coordX") : std::nullopt;
        const std::optional<int> y = entry.is_object() ? ReadCell(entry, "coordY") : std::nullopt;
        if (!x || !y) {
            // Every entry before this one was accepted, so the number of stored targets is the
            // zero-based index of the bad entry.
            error = "target " + std::to_string(step.targetPositions.size()) + " is not a cell of the board";
            return std::nullopt;
        }
        if (Contains(step.targetPositions, {*x, *y})) {
            error = "target (" + std::to_string(*x) + ", " + std::to_string(*y) + ") is listed twice";
            return std::nullopt;
        }
        step.targetPositions.push_back({*x, *y});
    }
    // A missing or null member keeps the default empty object. The board may stay that way;
    // whether the tray holds anything is left to the piece check below.
    for (const char* key : {"board", "blocks"}) {
        const Json* member = FindMember(*root, key);
        if (member && !member->is_null() && !member->is_object()) {
            error = std::string("\"") + key + "\" is not an object";
            return std::nullopt;
        }
        if (member && member->is_object())
            (std::string_view(key) == "board" ? step.boardData : step.blockData) = *member;
    }
    const TrayDocument tray = TrayDocumentFromJson(step.blockData);
    if (std::none_of(tray.blocks.begin(), tray.blocks.end(),
                     [](const TraySlotEntry& slot) { return slot.HasPiece(); })) {
        error = "the tray has no piece";
        return std::nullopt;
    }
    step.shouldUpdateBoard = GetBool(*root, "shouldUpdateBoard", false);
    step.text = GetString(*root, "text", "");
    return step;
}

// Each target in turn is tried as the place of the first square. Offsets (0, 0) and (1, 0) against
// targets (4, 5) and (5, 5) fit with the anchor at (4, 5). With equal counts and distinct offsets,
// having every square on a target means that no target is left over.
bool CanCoverTargets(const BoardState& board, std::span<const GridCoordinate> offsets,
                     std::span<const GridCoordinate> targets) {
    if (offsets.size() != targets.size()) return false;
    for (GridCoordinate target : targets)
        if (board.IsFilled(target.x, target.y)) return false;
    // The first square has offset (0, 0), so it lies on one of the targets.
    for (GridCoordinate anchor : targets) {
        const bool covers = std::all_of(offsets.begin(), offsets.end(), [&](GridCoordinate offset) {
            return Contains(targets, {anchor.x + offset.x, anchor.y + offset.y});
        });
        if (covers) return true;
    }
    return false;
}

}  // namespace Tolm
