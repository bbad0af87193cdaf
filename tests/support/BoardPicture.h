// A board drawn as text, for tests and benchmarks: rows from the top (row 9) down to row 0, '.'
// an empty cell, a digit that colour's number (0 is Gray), any other mark ('X' by habit) Blue.
#pragma once
#include <cassert>
#include <optional>
#include <string>
#include <vector>

#include "core/Board.h"
#include "core/BoardState.h"
#include "core/GridElement.h"
#include "core/SavedGame.h"

namespace Tolm::Testing {

inline BoardState BoardFromRows(const std::vector<std::string>& rows) {
    assert(rows.size() == size_t(GRID_SIZE) && "a board picture has ten rows");
    BoardState board;
    for (int r = 0; r < GRID_SIZE; ++r) {
        const std::string& row = rows[size_t(r)];
        assert(row.size() == size_t(GRID_SIZE) && "a board picture row has ten cells");
        for (int x = 0; x < GRID_SIZE; ++x) {
            const char mark = row[size_t(x)];
            if (mark == '.') continue;
            const GridElementType colour =
                mark >= '0' && mark <= '8' ? GridElementType(mark - '0') : GridElementType::Blue;
            board.Fill(x, GRID_SIZE - 1 - r, colour);
        }
    }
    return board;
}

// What the cells of a built board show, as a picture.
inline std::vector<std::string> RowsOfCells(const Board& board) {
    std::vector<std::string> rows;
    for (int y = GRID_SIZE - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < GRID_SIZE; ++x) {
            const GridElement* cell = board.GetElement(x, y);
            row += cell->typeData ? char('0' + int(cell->typeData->type)) : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// The board document of the picture, one entry per filled cell, column by column.
inline BoardDocument DocumentOf(const BoardState& board) {
    BoardDocument document;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y)
            if (const std::optional<GridElementType> colour = board.ColourAt(x, y))
                document.grid.push_back({x, y, int(*colour)});
    return document;
}

// Every cell of a built board shows the picture, each colour drawn with data(colour).
template <class Data>
void ShowOnBoard(Board& board, const BoardState& picture, Data&& data) {
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y) {
            GridElement* cell = board.GetElement(x, y);
            cell->ClearData();
            cell->ResetRender();
            if (const std::optional<GridElementType> colour = picture.ColourAt(x, y))
                cell->FillDataAndUpdateDisplay(data(*colour));
        }
}

}  // namespace Tolm::Testing
