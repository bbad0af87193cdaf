// The shape catalogue and the colour settings: what shapes and colours exist, the rotation
// rule, the run-time record the spawner keeps per shape, and the reader of the catalogue file.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/GridTypes.h"
#include "engine/Math.h"
#include "engine/Pool.h"

namespace Tolm {

class Random;

// A read-only list that the catalogue and the spawner's records hold together, so a record
// cannot drift from the shape it was made from. Never null: a default list is empty.
template <class T>
class SharedList {
public:
    SharedList() = default;
    SharedList(std::vector<T> items) : m_Items(std::make_shared<const std::vector<T>>(std::move(items))) {}
    SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}

    const std::vector<T>& get() const { return m_Items ? *m_Items : Empty(); }
    operator const std::vector<T>&() const { return get(); }
    size_t size() const { return get().size(); }
    bool empty() const { return get().empty(); }
    const T& operator[](size_t i) const { return get()[i]; }
    auto begin() const { return get().begin(); }
    auto end() const { return get().end(); }
    bool SharesWith(const SharedList& other) const { return m_Items && m_Items == other.m_Items; }

private:
    static const std::vector<T>& Empty() {
        static const std::vector<T> empty;
        return empty;
    }
    std::shared_ptr<const std::vector<T>> m_Items;
};

// The board's search buffers hold this many cells, so no shape may be larger.
inline constexpr int MAX_BLOCK_SQUARES = 10;
// The spawn data names shapes up to this id.
inline constexpr int MIN_CATALOGUE_SHAPES = 19;
inline constexpr const char* BLOCK_CATALOGUE_RESOURCE = "blocks";

struct ChildrenCoordinateByAngle {
    BlockAngle angle = BlockAngle::ANGLE_0;
    std::vector<GridCoordinate> childrenCoordinate;  // offsets from the anchor square; first (0, 0)
};

struct NewBlockData {
    int32_t id = 0;  // position in the catalogue file + 1
    bool differentAngleEachTurn = false;
    SharedList<BlockAngle> availableAngles;
    SharedList<ChildrenCoordinateByAngle>
        childrenCoordinateByAngleList;  // one per available angle, same order
    ObjectTemplate pieceTemplate;
    // Authoring data: the squares at ANGLE_0 the piece template is laid out from, and a name for
    // people reading logs and the catalogue table.
    std::vector<GridCoordinate> squares;
    std::string name;
};

struct NewBlockSetting {
    std::vector<NewBlockData> blocks;

    // The shape with that id; the first shape when no shape has it (saved trays rely on this);
    // null only for an empty catalogue.
    const NewBlockData* GetBlockById(int id) const;
    // Fills every shape's id (position + 1) and its per-angle squares from `squares`.
    void GenerateBlockDatas();
    // Offsets turned by the angle; ANGLE_90 is a quarter turn clockwise: (x, y) -> (y, -x).
    static std::vector<GridCoordinate> GetBlockCoordinatesWithAngles(
        const std::vector<GridCoordinate>& offsets, BlockAngle angle);
};

// A colour set (an art version): declared a class as the game controller forward-declares it.
class GridElementTypeSetting {
public:
    std::vector<GridElementTypeData> elements;  // Gray first, then the playable colours 1 ... N

    // The entry of that type; the second entry (index 1) when no entry has it.
    const GridElementTypeData& GetDataByType(GridElementType type) const;
    // N, the number of playable colours.
    int GetBlockTypeCount() const;
};

// The spawner's record of one shape: the catalogue's lists plus the counters the spawn rules need.
struct BlockSpawnData {
    int32_t id = 0;
    int32_t spawnedCountOnARow = 0;
    int32_t limitSpawnedCountOnARow = -1;  // -1: no limit
    SharedList<BlockAngle> availableAngles;
    bool differentAngleEachTurn = false;
    BlockAngle lastSpawnAngle = BlockAngle::ANGLE_0;
    bool canUseForFit = false;
    SharedList<ChildrenCoordinateByAngle> childrenCoordinatesByAngleList;
    ObjectTemplate pieceTemplate;

    // A fresh record sharing the shape's lists, counters at their start values.
    static BlockSpawnData FromCatalogue(const NewBlockData& block, bool canUseForFit);

    // A uniform draw from availableAngles; with differentAngleEachTurn, a draw equal to
    // lastSpawnAngle is drawn again, at most 11 draws in all (the 11th is kept as it is).
    BlockAngle GetRandomAngle() const;
    BlockAngle GetRandomAngle(Random& random) const;
    // The offsets at the position of `angle` in availableAngles; the first list when the angle
    // is not available.
    const std::vector<GridCoordinate>& GetChildrenCoordinatesByAngle(BlockAngle angle) const;
};

struct BlockUtils {
    // The bounding box of the cells' world positions. Its x and y are the box's centre, not a
    // corner: callers show the line-clear score there and spread the clear from it. No cells: all zero.
    template <class Cell>
    static Rect CalculateRect(const std::vector<Cell*>& cells) {
        std::vector<Vector2> points;
        points.reserve(cells.size());
        for (const Cell* cell : cells) points.push_back(cell->gameObject().position().xy());
        return CalculateRect(std::span<const Vector2>(points));
    }
    static Rect CalculateRect(std::span<const Vector2> points);
};

// The catalogue file: {"blocks": [{"name", "squares": [[x, y], ...], "angles": [0, 90, ...],
// "differentAngleEachTurn", optional "squaresByAngle": [[[x, y], ...] per angle]}, ...]}.
// A shape that is not valid is skipped with a log line and leaves its id unused, so the other
// ids keep their meaning. nullopt (logged) when the text is not a catalogue or fewer than
// MIN_CATALOGUE_SHAPES shapes are valid.
std::optional<NewBlockSetting> LoadBlockSetting(std::string_view text);
// The same from the text resource BLOCK_CATALOGUE_RESOURCE of the running engine.
std::optional<NewBlockSetting> LoadBlockSettingResource();

std::string_view BlockAngleName(BlockAngle angle);

}  // namespace Tolm
