// One tutorial step as its resource describes it: the board it adds, the tray it deals and the
// cells its piece must cover. The reader refuses a step a player could not finish.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/GridTypes.h"

namespace Tolm {

class BoardState;

struct TutorialData {
    bool shouldUpdateBoard = false;
    nlohmann::ordered_json boardData = nlohmann::ordered_json::object();  // a board document
    nlohmann::ordered_json blockData = nlohmann::ordered_json::object();  // a tray document
    std::vector<GridCoordinate> targetPositions;
    // A short line shown on the overlay; empty for none.
    std::string text;
};

// nullopt, with the reason in `error`, for a text that is not a playable step: not a JSON
// object; "targetPositions" missing, empty, or with an entry that is not an object, has a
// coordinate that is not a whole number from 0 to 9, or repeats a cell; "board" or "blocks" of
// another kind than an object; a tray without a piece.
std::optional<TutorialData> ReadTutorialData(std::string_view text, std::string& error);

// Whether a piece with these square offsets (first square at (0, 0)) can cover exactly the
// targets, every one of them empty on the board.
bool CanCoverTargets(const BoardState& board, std::span<const GridCoordinate> offsets,
                     std::span<const GridCoordinate> targets);

}  // namespace Tolm
