/*
 * Turns the saved board and tray into JSON text and back. Reading takes two steps: ParseObject
 * applies the limits and insists on an object at the root, then a FromJson function picks the
 * fields out of the tree, and a caller that already holds a tree can start there. An unusable text
 * gives nullopt, while a bad grid entry or slot costs only itself. Angles pass through
 * NormalizeBlockAngle on reading and on writing, and no state is kept between calls.
 */
#include "core/SavedGame.h"

#include "core/GridTypes.h"
#include "engine/Json.h"
#include "engine/Logger.h"

namespace Tolm {

namespace {

using Json = nlohmann::ordered_json;

// The documents are a few kilobytes; a stored text far larger than that is not one of them.
constexpr JsonLimits SAVED_DOCUMENT_LIMITS{256 * 1024, 8};

// A cell coordinate as the tolerant reader gives it (missing or not a number: 0, a fraction cut
// toward zero), or nullopt for a number that is off the board, however large: reading such a
// number as an int first would turn it into 0 and fill a cell it never named.
std::optional<int> ReadCoordinate(const Json& entry, std::string_view key) {
    const Json* value = FindMember(entry, key);
    if (!value || !value->is_number()) return 0;
    const double d = value->get<double>();
    // The negated test also refuses NaN, which fails every comparison. The lower bound is -1
    // because the cast cuts toward zero: -0.5 gives 0 and 9.9 gives 9, while -1 and 10 are
    // refused.
    if (!(d > -1 && d < GRID_SIZE)) return std::nullopt;
    return int(d);
}

std::optional<Json> ParseObject(std::string_view text, std::string_view what) {
    std::string error;
    std::optional<Json> root = ParseJson(text, SAVED_DOCUMENT_LIMITS, &error);
    if (!root) {
        Logger::LogError(std::string(what) + " is not JSON" + (error.empty() ? "" : ": " + error));
        return std::nullopt;
    }
    if (!root->is_object()) {
        Logger::LogError(std::string(what) + " is not a JSON object");
        return std::nullopt;
    }
    return root;
}

// An object without "numberId" gets 1 and so counts as holding a piece, whereas an entry that is
// not an object becomes the default slot, whose -1 means empty.
TraySlotEntry ReadSlot(const Json& entry, size_t index) {
    if (!entry.is_object()) {
        Logger::LogError("Tray document: slot " + std::to_string(index) + " is not an object; read as empty");
        return TraySlotEntry{};
    }
    TraySlotEntry slot;
    slot.id = GetString(entry, "id", "");
    slot.numberId = GetInt(entry, "numberId", 1);
    const int angle = GetInt(entry, "blockAngle", 0);
    // The raw angle is kept beside the result so that a changed one can be logged: 45, -90 and 360
    // all become 0.
    slot.blockAngle = NormalizeBlockAngle(angle);
    if (slot.blockAngle != angle)
        Logger::LogError("Tray document: slot " + std::to_string(index) + " has angle " +
                         std::to_string(angle) + "; read as 0");
    slot.type = GetInt(entry, "type", 0);
    return slot;
}

Json WriteSlot(const TraySlotEntry& slot) {
    // The empty entry has its own key order; stored trays and prepared tutorial trays use it.
    if (!slot.HasPiece()) return Json{{"id", ""}, {"numberId", -1}, {"blockAngle", 0}, {"type", -1}};
    // An ordered_json writes keys in the order they are listed here, so moving a line changes the
    // stored text.
    return Json{{"id", slot.id},
                {"blockAngle", NormalizeBlockAngle(slot.blockAngle)},
                {"type", slot.type},
                {"numberId", slot.numberId}};
}

}  // namespace

int NormalizeBlockAngle(int angle) {
    return angle == 90 || angle == 180 || angle == 270 ? angle : 0;
}

BoardDocument BoardDocumentFromJson(const Json& root) {
    BoardDocument document;
    int skipped = 0;
    for (const Json& entry : GetArray(root, "grid")) {
        if (!entry.is_object()) {
            ++skipped;
            continue;
        }
        const std::optional<int> x = ReadCoordinate(entry, "coordX");
        const std::optional<int> y = ReadCoordinate(entry, "coordY");
        if (!x || !y) {
            ++skipped;
            continue;
        }
        // The type number is passed on as read, and two entries for the same cell are both kept,
        // in document order.
        document.grid.push_back({*x, *y, GetInt(entry, "type", 0)});
    }
    if (skipped > 0)
        Logger::LogError("Board document: skipped " + std::to_string(skipped) +
                         " grid entries outside the board or not objects");
    return document;
}

std::optional<BoardDocument> ReadBoardDocument(std::string_view text) {
    const std::optional<Json> root = ParseObject(text, "Board document");
    if (!root) return std::nullopt;
    return BoardDocumentFromJson(*root);
}

std::string WriteBoardDocument(const BoardDocument& document) {
    Json root = Json::object();
    // The first push_back turns the null made by root["grid"] into an array; with no cells the key
    // is never created, which gives "{}".
    for (const BoardCellEntry& cell : document.grid)
        root["grid"].push_back(Json{{"coordX", cell.coordX}, {"coordY", cell.coordY}, {"type", cell.type}});
    return DumpJson(root);
}

TrayDocument TrayDocumentFromJson(const Json& root) {
    TrayDocument document;
    const Json& blocks = GetArray(root, "blocks");
    // Each element yields an entry, even a malformed one, so a later piece cannot slide into an
    // earlier slot.
    for (size_t i = 0; i < blocks.size(); ++i) document.blocks.push_back(ReadSlot(blocks[i], i));
    document.spawnedCount = GetInt(root, "spawnedCount", 0);
    for (const Json& count : GetArray(root, "allBlockSpawnedCount"))
        document.allBlockSpawnedCount.push_back(AsInt(count));
    // Bad angles become 0 rather than being dropped, because the position in the list tells which
    // shape an angle belongs to.
    for (const Json& angle : GetArray(root, "lastSpawnedAngles"))
        document.lastSpawnedAngles.push_back(NormalizeBlockAngle(AsInt(angle)));
    return document;
}

std::optional<TrayDocument> ReadTrayDocument(std::string_view text) {
    const std::optional<Json> root = ParseObject(text, "Tray document");
    if (!root) return std::nullopt;
    return TrayDocumentFromJson(*root);
}

std::string WriteTrayDocument(const TrayDocument& document) {
    // Starting from an explicit array makes an empty list come out as [] instead of null.
    Json blocks = Json::array();
    for (const TraySlotEntry& slot : document.blocks) blocks.push_back(WriteSlot(slot));
    Json counts = Json::array();
    for (int count : document.allBlockSpawnedCount) counts.push_back(count);
    Json angles = Json::array();
    for (int angle : document.lastSpawnedAngles) angles.push_back(NormalizeBlockAngle(angle));
    return DumpJson(Json{{"blocks", std::move(blocks)},
                         {"spawnedCount", document.spawnedCount},
                         {"allBlockSpawnedCount", std::move(counts)},
                         {"lastSpawnedAngles", std::move(angles)}});
}

}  // namespace Tolm
