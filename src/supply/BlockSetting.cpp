/*
 * Reads the shape catalogue from JSON, works out the squares of each shape at each of its angles,
 * and answers lookups on shapes, colours and angles. LoadBlockSetting reads every entry into a
 * first catalogue, GenerateBlockDatas numbers the shapes and turns their squares, and CheckShape
 * then decides which of them move on to the returned catalogue. That order matters, since ids come
 * from file positions and the check compares the generated lists. Spawn records share those lists
 * and find one by the position of its angle, so the angles and the lists of squares must stay in
 * the same order.
 */
#include "supply/BlockSetting.h"

#include <algorithm>
#include <limits>

#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Logger.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "pieces/Block.h"

namespace Tolm {

namespace {

// The eleventh draw is kept whatever it is, so a shape with one angle cannot loop.
constexpr int MAX_ANGLE_DRAWS = 11;

using Json = nlohmann::ordered_json;

std::string CoordinateText(GridCoordinate c) {
    return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
}

// Takes whole numbers only and normalises nothing: 90.0 is a float to the JSON library and is
// refused, as are -90 and 360.
std::optional<BlockAngle> ReadAngle(const Json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    switch (value.get<int64_t>()) {
        case 0:
            return BlockAngle::ANGLE_0;
        case 90:
            return BlockAngle::ANGLE_90;
        case 180:
            return BlockAngle::ANGLE_180;
        case 270:
            return BlockAngle::ANGLE_270;
        default:
            return std::nullopt;
    }
}

// [[x, y], ...] with whole numbers that fit on the board; nullopt for anything else.
std::optional<std::vector<GridCoordinate>> ReadSquares(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<GridCoordinate> squares;
    for (const Json& pair : value) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() ||
            !pair[1].is_number_integer())
            return std::nullopt;
        const int64_t x = pair[0].get<int64_t>();
        const int64_t y = pair[1].get<int64_t>();
        // Both ends are excluded, so a coordinate may go up to GRID_SIZE - 1 in either direction.
        // The test uses the 64-bit values, because narrowing first could bring a huge number back
        // into range.
        if (x <= -GRID_SIZE || x >= GRID_SIZE || y <= -GRID_SIZE || y >= GRID_SIZE) return std::nullopt;
        squares.push_back({int32_t(x), int32_t(y)});
    }
    return squares;
}

// Why a shape of the file cannot be used, or the empty text when it can.
std::string CheckShape(const NewBlockData& block, const Json& entry) {
    // The empty cases must be ruled out first: front() and the dereferenced minmax iterators below
    // need at least one square.
    if (block.availableAngles.empty()) return "it has no angles";
    if (block.squares.empty()) return "it has no squares";
    if (int(block.squares.size()) > MAX_BLOCK_SQUARES)
        return "it has " + std::to_string(block.squares.size()) + " squares, at most " +
               std::to_string(MAX_BLOCK_SQUARES) + " fit the board's search";
    if (!(block.squares.front() == GridCoordinate{0, 0}))
        return "its first square is " + CoordinateText(block.squares.front()) + ", not (0, 0)";
    // Compares each pair once. The size limit above keeps this cheap: ten squares make 45
    // comparisons.
    for (size_t i = 0; i < block.squares.size(); ++i)
        for (size_t j = i + 1; j < block.squares.size(); ++j)
            if (block.squares[i] == block.squares[j])
                return "the square " + CoordinateText(block.squares[i]) + " is listed twice";
    auto [minX, maxX] = std::minmax_element(block.squares.begin(), block.squares.end(),
                                            [](auto a, auto b) { return a.x < b.x; });
    auto [minY, maxY] = std::minmax_element(block.squares.begin(), block.squares.end(),
                                            [](auto a, auto b) { return a.y < b.y; });
    // The difference of the extremes is one less than the cells covered, so x from 0 to GRID_SIZE
    // - 1 spans the whole width and still passes. Both directions have the same limit, so a shape
    // that passes also fits after a quarter turn.
    if (maxX->x - minX->x >= GRID_SIZE || maxY->y - minY->y >= GRID_SIZE)
        return "it is larger than the board";

    const Json* byAngle = FindMember(entry, "squaresByAngle");
    if (!byAngle) return {};
    // An author's own per-angle pictures must agree with the rotation rule the game uses.
    const auto& generated = block.childrenCoordinateByAngleList.get();
    if (!byAngle->is_array() || byAngle->size() != generated.size() ||
        generated.size() != block.availableAngles.size()) {
        Logger::LogError("Generate Block Data Error!!!");
        return "its squaresByAngle lists do not match its angles";
    }
    // The lists are compared element by element, so the file must give the same squares in the
    // same order as the generated ones, not just the same picture.
    for (size_t i = 0; i < generated.size(); ++i) {
        const auto listed = ReadSquares((*byAngle)[i]);
        if (!listed || *listed != generated[i].childrenCoordinate) {
            Logger::LogError("Generate Block Data Error!!!");
            return "its squares at " + std::string(BlockAngleName(generated[i].angle)) +
                   " do not match the rotation rule";
        }
    }
    return {};
}

}  // namespace

std::string_view BlockAngleName(BlockAngle angle) {
    switch (angle) {
        case BlockAngle::ANGLE_0:
            return "ANGLE_0";
        case BlockAngle::ANGLE_90:
            return "ANGLE_90";
        case BlockAngle::ANGLE_180:
            return "ANGLE_180";
        case BlockAngle::ANGLE_270:
            return "ANGLE_270";
    }
    // Reached only by a value cast from some other integer. The switch has no default, so a
    // compiler can warn when a new angle is added without a name.
    return "ANGLE_UNKNOWN";
}

// Searches by id and not by index, because skipped shapes leave gaps: with ids 1 and 3 loaded,
// shape 3 sits at index 1. The pointer goes into blocks and is good only until that vector
// changes.
const NewBlockData* NewBlockSetting::GetBlockById(int id) const {
    for (const NewBlockData& block : blocks)
        if (block.id == id) return &block;
    return blocks.empty() ? nullptr : &blocks.front();
}

void NewBlockSetting::GenerateBlockDatas() {
    for (size_t i = 0; i < blocks.size(); ++i) {
        NewBlockData& block = blocks[i];
        block.id = int32_t(i + 1);
        // The piece's relative coordinates at ANGLE_0: offsets from its first square.
        std::vector<GridCoordinate> relative;
        relative.reserve(block.squares.size());
        // The loader calls this before its checks, so squares may be empty here; the loop body,
        // and front() with it, is then not reached.
        for (const GridCoordinate& s : block.squares)
            relative.push_back({s.x - block.squares.front().x, s.y - block.squares.front().y});
        std::vector<ChildrenCoordinateByAngle> byAngle;
        // For squares (0, 0), (1, 0) with angles 0 and 90 this stores (0, 0), (1, 0) and then (0,
        // 0), (0, -1).
        for (BlockAngle angle : block.availableAngles)
            byAngle.push_back({angle, GetBlockCoordinatesWithAngles(relative, angle)});
        if (byAngle.size() != block.availableAngles.size()) Logger::LogError("Generate Block Data Error!!!");
        block.childrenCoordinateByAngleList = std::move(byAngle);
    }
}

// Keeps the order of the squares and maps (0, 0) to itself, so the anchor stays first at every
// angle. ANGLE_270 undoes ANGLE_90: (2, 1) becomes (1, -2) by the first and (2, 1) again by the
// second.
std::vector<GridCoordinate> NewBlockSetting::GetBlockCoordinatesWithAngles(
    const std::vector<GridCoordinate>& offsets, BlockAngle angle) {
    std::vector<GridCoordinate> out;
    out.reserve(offsets.size());
    for (const GridCoordinate& c : offsets) {
        switch (angle) {
            case BlockAngle::ANGLE_90:
                out.push_back({c.y, -c.x});
                break;
            case BlockAngle::ANGLE_180:
                out.push_back({-c.x, -c.y});
                break;
            case BlockAngle::ANGLE_270:
                out.push_back({-c.y, c.x});
                break;
            default:
                out.push_back(c);
                break;
        }
    }
    return out;
}

const GridElementTypeData& GridElementTypeSetting::GetDataByType(GridElementType type) const {
    for (const GridElementTypeData& element : elements)
        if (element.type == type) return element;
    if (elements.size() >= 2) return elements[1];
    Logger::LogError("GridElementTypeSetting: fewer than two colour entries");
    // Static because the method returns a reference, which must outlive the call even when the set
    // is empty.
    static const GridElementTypeData none;
    return elements.empty() ? none : elements.front();
}

int GridElementTypeSetting::GetBlockTypeCount() const {
    // The first entry is Gray and is not counted; the max turns the -1 of an empty set into 0.
    return std::max(0, int(elements.size()) - 1);
}

// Copying a SharedList copies its pointer, so the record and the shape hold the same vectors.
// Members not set here keep their defaults: a count of 0, no limit and ANGLE_0 as the last angle.
BlockSpawnData BlockSpawnData::FromCatalogue(const NewBlockData& block, bool canUseForFit) {
    BlockSpawnData data;
    data.id = block.id;
    data.availableAngles = block.availableAngles;
    data.differentAngleEachTurn = block.differentAngleEachTurn;
    data.canUseForFit = canUseForFit;
    data.childrenCoordinatesByAngleList = block.childrenCoordinateByAngleList;
    data.pieceTemplate = block.pieceTemplate;
    return data;
}

BlockAngle BlockSpawnData::GetRandomAngle() const {
    return GetRandomAngle(Engine::Get().random());
}

// Reads lastSpawnAngle but does not update it; that is left to the code that deals the piece. A
// fresh record holds ANGLE_0 there, so with differentAngleEachTurn even its first draw steers away
// from ANGLE_0.
BlockAngle BlockSpawnData::GetRandomAngle(Random& random) const {
    if (availableAngles.empty()) return BlockAngle::ANGLE_0;
    const int count = int(availableAngles.size());
    BlockAngle angle = availableAngles[size_t(random.Range(0, count))];
    if (!differentAngleEachTurn) return angle;
    // The draw above was the first, so draw runs from 1 to 10 here and allows ten more.
    for (int draw = 1; draw < MAX_ANGLE_DRAWS && angle == lastSpawnAngle; ++draw)
        angle = availableAngles[size_t(random.Range(0, count))];
    return angle;
}

const std::vector<GridCoordinate>& BlockSpawnData::GetChildrenCoordinatesByAngle(BlockAngle angle) const {
    static const std::vector<GridCoordinate> none;
    const auto& lists = childrenCoordinatesByAngleList.get();
    if (lists.empty()) return none;
    const auto found = std::find(availableAngles.begin(), availableAngles.end(), angle);
    const size_t index = size_t(found - availableAngles.begin());
    // With angles 0 and 180, asking for 180 gives index 1. Asking for 90 makes find return the
    // end, and the first list is used.
    if (found == availableAngles.end() || index >= lists.size()) return lists.front().childrenCoordinate;
    return lists[index].childrenCoordinate;
}

// Points (0, 0), (2, 0) and (2, 4) give centre (1, 2), width 2 and height 4. The size runs between
// the outermost points, so a single point has size zero.
Rect BlockUtils::CalculateRect(std::span<const Vector2> points) {
    if (points.empty()) return {};
    Vector2 lo = points.front();
    Vector2 hi = lo;
    for (Vector2 p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, hi.x - lo.x, hi.y - lo.y};
}

std::optional<NewBlockSetting> LoadBlockSetting(std::string_view text) {
    std::string error;
    const auto document = ParseJson(text, {}, &error);
    // FindMember has to come before operator[], which on a const JSON object requires the key to
    // exist.
    if (!document || !document->is_object() || !FindMember(*document, "blocks") ||
        !(*document)["blocks"].is_array()) {
        Logger::LogError("Block catalogue: not a catalogue document (an object with a \"blocks\" list)" +
                         (error.empty() ? std::string() : ": " + error));
        return std::nullopt;
    }
    const Json& entries = (*document)["blocks"];

    // Every entry is read first so that ids are file positions: a skipped shape leaves a gap
    // instead of renumbering the shapes after it, which the spawn data names by id.
    NewBlockSetting setting;
    // Runs parallel to entries and setting.blocks: the loop below pushes one block per entry, good
    // or bad, so the same index fits all three. An empty text means no problem so far, and the
    // first problem found is the one kept.
    std::vector<std::string> problems(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Json& entry = entries[i];
        NewBlockData block;
        block.name = GetString(entry, "name", "");
        block.differentAngleEachTurn = GetBool(entry, "differentAngleEachTurn", false);
        if (!entry.is_object()) problems[i] = "it is not an object";
        if (auto squares = ReadSquares(GetArray(entry, "squares")))
            block.squares = std::move(*squares);
        else if (problems[i].empty())
            problems[i] = "its squares are not a list of [x, y] pairs of whole numbers inside the board";
        std::vector<BlockAngle> angles;
        for (const Json& value : GetArray(entry, "angles")) {
            const auto angle = ReadAngle(value);
            if (!angle) {
                if (problems[i].empty()) problems[i] = "it has an angle other than 0, 90, 180 or 270";
                // Leaving the angle out cannot let a damaged shape through, as its problem text is
                // already set.
                continue;
            }
            angles.push_back(*angle);
        }
        block.availableAngles = std::move(angles);
        setting.blocks.push_back(std::move(block));
    }
    // Must run before CheckShape, which compares the generated lists, and before the log lines
    // below, which print the ids. If the second of three shapes is bad, ids 1 and 3 remain.
    setting.GenerateBlockDatas();

    NewBlockSetting valid;
    for (size_t i = 0; i < setting.blocks.size(); ++i) {
        NewBlockData& block = setting.blocks[i];
        if (problems[i].empty()) problems[i] = CheckShape(block, entries[i]);
        if (!problems[i].empty()) {
            Logger::LogError("Block catalogue: shape " + std::to_string(block.id) + " \"" + block.name +
                             "\" skipped: " + problems[i]);
            continue;
        }
        // Built only for shapes that passed, and before the move below takes the squares away from
        // block.
        block.pieceTemplate = MakeBlockTemplate("Block " + std::to_string(block.id), block.squares);
        valid.blocks.push_back(std::move(block));
    }
    if (int(valid.blocks.size()) < MIN_CATALOGUE_SHAPES) {
        Logger::LogError("Block catalogue: " + std::to_string(valid.blocks.size()) +
                         " valid shapes, at least " + std::to_string(MIN_CATALOGUE_SHAPES) + " are needed");
        return std::nullopt;
    }
    return valid;
}

std::optional<NewBlockSetting> LoadBlockSettingResource() {
    const auto text = Engine::Get().resources().LoadText(BLOCK_CATALOGUE_RESOURCE);
    if (!text) {
        Logger::LogError(std::string("Block catalogue: the resource \"") + BLOCK_CATALOGUE_RESOURCE +
                         "\" does not exist");
        return std::nullopt;
    }
    // A missing resource and a bad document are logged apart, but both reach the caller as
    // nullopt.
    return LoadBlockSetting(*text);
}

}  // namespace Tolm
