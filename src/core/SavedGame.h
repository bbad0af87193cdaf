// The two documents a game in progress is kept in (the board and the tray), also used by the
// preset boards and the tutorial steps. Plain values in, plain values out: no engine objects.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Tolm {

struct BoardCellEntry {
    int coordX = 0;
    int coordY = 0;
    int type = 0;  // a GridElementType number
    bool operator==(const BoardCellEntry&) const = default;
};

// One entry per filled cell; cells not listed are left as they are by the reader's caller.
struct BoardDocument {
    std::vector<BoardCellEntry> grid;
    bool operator==(const BoardDocument&) const = default;
};

// A slot holds a piece when numberId > 0; otherwise it is written as the fixed empty entry.
struct TraySlotEntry {
    std::string id;
    int numberId = -1;
    int blockAngle = 0;  // 0, 90, 180 or 270
    int type = -1;       // a GridElementType number
    bool HasPiece() const { return numberId > 0; }
    bool operator==(const TraySlotEntry&) const = default;
};

struct TrayDocument {
    std::vector<TraySlotEntry> blocks;  // slot 0 (left) first; the writer is given three
    int spawnedCount = 0;
    std::vector<int> allBlockSpawnedCount;  // per catalogue shape, in catalogue order
    std::vector<int> lastSpawnedAngles;     // per catalogue shape, 0, 90, 180 or 270
    bool operator==(const TrayDocument&) const = default;
};

// Tolerant reads of a parsed document: missing numbers read as 0, entries with coordinates
// outside the board (or that are not objects) are skipped with a log line, a root that is not
// an object reads as an empty board.
BoardDocument BoardDocumentFromJson(const nlohmann::ordered_json& root);
// nullopt (logged) when the text is not JSON or its root is not an object.
std::optional<BoardDocument> ReadBoardDocument(std::string_view text);
// Compact; the empty board is "{}" (no "grid" key at all).
std::string WriteBoardDocument(const BoardDocument& document);

// A missing "numberId" reads as 1, a missing "blockAngle" as 0, a missing "type" as 0; an angle
// that is not a quarter turn reads as 0 (logged). Entries are kept as read, empty ones included.
TrayDocument TrayDocumentFromJson(const nlohmann::ordered_json& root);
std::optional<TrayDocument> ReadTrayDocument(std::string_view text);
std::string WriteTrayDocument(const TrayDocument& document);

// A stored angle as one of 0, 90, 180, 270; anything else is 0.
int NormalizeBlockAngle(int angle);

}  // namespace Tolm
