// A running engine with a built board whose cells can be filled from a picture of rows.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/Board.h"
#include "core/GridElement.h"
#include "engine/Render.h"
#include "support/BoardPicture.h"
#include "support/EngineFixture.h"

namespace Tolm::Testing {

// Builds the board in the constructor, so every test starts with finished cells. A test normally
// calls Fill with a picture, gets cells through Cells, runs a board operation, and turns the
// resulting cells back into positions with Coordinates.
class BoardTest : public EngineTest {
protected:
    static constexpr int COLOURS = 8;

    BoardTest() {
        // Index 0 is gray and 1 to 8 are the colours. Each sprite is a separate object, so tests
        // can tell which tile a cell shows by comparing pointers.
        for (int type = 0; type <= COLOURS; ++type) tiles.push_back(std::make_shared<Sprite>());
        highlightSprite = std::make_shared<Sprite>();
        boardObject = E().CreateObject("Board");
        container = E().CreateObject("Container", boardObject);
        board = boardObject->AddComponent<Board>();
        // Both callbacks read the fixture when called, so a test can change colourCount later and
        // the board sees the new number at its next request.
        board->SetPalette(
            {[this] { return colourCount; }, [this](GridElementType type) { return Data(type); }});
        board->Configure(container, CellTemplate());
        bool built = false;
        board->Initialize([&built] { built = true; });
        // Building is given at most 20 frames, so a callback that never comes ends in a failed
        // expectation instead of an endless loop.
        for (int frame = 0; frame < 20 && !built; ++frame) Step();
        EXPECT_TRUE(built) << "the board was not built";
    }

    ObjectTemplate CellTemplate() {
        return {"GridElement", [this](GameObject* parent) {
                    GameObject* cell = E().CreateObject("GridElement", parent);
                    auto* background = E().CreateObject("Background", cell)->AddComponent<SpriteRenderer>();
                    auto* foreground = E().CreateObject("Foreground", cell)->AddComponent<SpriteRenderer>();
                    cell->AddComponent<GridElement>()->Configure(background, foreground, highlightSprite);
                    return cell;
                }};
    }

    GridElementTypeData Data(GridElementType type) const {
        const int index = int(type);
        // A type outside the tile list keeps its number but borrows tile 1, so the lookup never
        // reads past the vector.
        return {type, index >= 0 && index < int(tiles.size()) ? tiles[index] : tiles[1]};
    }

    // Rows from the top (row 9) down to row 0: '.' is empty, 'X' is Blue, a digit is that
    // colour's number (0 is Gray).
    void Fill(const std::vector<std::string>& rows) {
        // A failed ASSERT leaves only Fill, not the test that called it; the board then keeps its
        // earlier cells.
        ASSERT_EQ(rows.size(), size_t(GRID_SIZE));
        for (size_t r = 0; r < rows.size(); ++r) ASSERT_EQ(rows[r].size(), size_t(GRID_SIZE)) << "row " << r;
        ShowOnBoard(*board, BoardFromRows(rows), [this](GridElementType type) { return Data(type); });
    }

    std::vector<GridElement*> Cells(const std::vector<GridCoordinate>& coordinates) const {
        std::vector<GridElement*> out;
        for (GridCoordinate c : coordinates) out.push_back(board->GetElement(c.x, c.y));
        return out;
    }

    static std::vector<GridCoordinate> Coordinates(const std::vector<GridElement*>& cells) {
        std::vector<GridCoordinate> out;
        // A null cell becomes (-1, -1), so a wrong result shows up as a readable mismatch instead
        // of a crash.
        for (const GridElement* cell : cells) out.push_back(cell ? cell->coordinate : GridCoordinate{-1, -1});
        return out;
    }

    int colourCount = COLOURS;
    std::vector<SpritePtr> tiles;  // index = colour number
    SpritePtr highlightSprite;
    GameObject* boardObject = nullptr;
    GameObject* container = nullptr;
    Board* board = nullptr;
};

}  // namespace Tolm::Testing

namespace Tolm {
// Lets GoogleTest print coordinates as "(7, 3)" in failure messages. It is in Tolm rather than
// Tolm::Testing so that argument-dependent lookup can find it.
inline std::ostream& operator<<(std::ostream& out, const GridCoordinate& c) {
    return out << "(" << c.x << ", " << c.y << ")";
}
}  // namespace Tolm
