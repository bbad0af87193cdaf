/*
 * Tests the shape catalogue from its rules to its loading. The first tests build settings and
 * records in memory and check rotation, numbering, lookups with their fallbacks, and the random
 * choice of an angle. The BlockCatalogue tests go through LoadBlockSetting instead, first with the
 * shipped JSON file and then mostly with documents that TwentyShapes builds and a test alters. Ids
 * follow the position in the file, counted from 1, and code that looks up an id has to allow for
 * the fallback shape.
 */
#include "supply/BlockSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Logger.h"
#include "engine/Random.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

using Coords = std::vector<GridCoordinate>;
using Json = nlohmann::ordered_json;

std::string ReadShippedCatalogue() {
    std::ifstream in(Testing::SourcePath("assets/blocks.json"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(BlockSetting, RotationRuleTurnsOffsetsClockwise) {
    const Coords offsets{{0, 0}, {1, 0}, {2, 0}, {2, 1}};
    // A quarter turn takes (x, y) to (y, -x): (2, 1) becomes (1, -2) at 90 degrees, (-2, -1) at
    // 180 and (-1, 2) at 270. The order of the squares is kept. An angle of 45 leaves the offsets
    // as they are.
    const std::pair<BlockAngle, Coords> cases[] = {
        {BlockAngle::ANGLE_0, {{0, 0}, {1, 0}, {2, 0}, {2, 1}}},
        {BlockAngle::ANGLE_90, {{0, 0}, {0, -1}, {0, -2}, {1, -2}}},
        {BlockAngle::ANGLE_180, {{0, 0}, {-1, 0}, {-2, 0}, {-2, -1}}},
        {BlockAngle::ANGLE_270, {{0, 0}, {0, 1}, {0, 2}, {-1, 2}}},
        {BlockAngle(45), {{0, 0}, {1, 0}, {2, 0}, {2, 1}}},
    };
    for (const auto& [angle, expected] : cases)
        EXPECT_EQ(NewBlockSetting::GetBlockCoordinatesWithAngles(offsets, angle), expected) << int(angle);
}

TEST(BlockSetting, GenerateBlockDatasNumbersShapesAndSharesListsWithRecords) {
    NewBlockSetting setting;
    setting.blocks.resize(2);
    setting.blocks[0].squares = {{0, 0}};
    setting.blocks[0].availableAngles = {BlockAngle::ANGLE_0};
    setting.blocks[1].squares = {{0, 0}, {1, 0}, {0, 1}};
    // ANGLE_270 comes first, so the checks below prove that the lists follow the order of
    // availableAngles and are not sorted.
    setting.blocks[1].availableAngles = {BlockAngle::ANGLE_270, BlockAngle::ANGLE_90};
    setting.GenerateBlockDatas();

    EXPECT_EQ(setting.blocks[0].id, 1);
    EXPECT_EQ(setting.blocks[1].id, 2);
    const auto& lists = setting.blocks[1].childrenCoordinateByAngleList;
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].angle, BlockAngle::ANGLE_270);
    EXPECT_EQ(lists[0].childrenCoordinate, (Coords{{0, 0}, {0, 1}, {-1, 0}}));
    EXPECT_EQ(lists[1].angle, BlockAngle::ANGLE_90);
    EXPECT_EQ(lists[1].childrenCoordinate, (Coords{{0, 0}, {0, -1}, {1, 0}}));

    // The record must share storage with the catalogue entry, not hold equal copies, hence
    // SharesWith rather than a comparison of contents.
    const BlockSpawnData record = BlockSpawnData::FromCatalogue(setting.blocks[1], true);
    EXPECT_TRUE(record.childrenCoordinatesByAngleList.SharesWith(lists));
    EXPECT_TRUE(record.availableAngles.SharesWith(setting.blocks[1].availableAngles));
    EXPECT_EQ(record.spawnedCountOnARow, 0);
    EXPECT_EQ(record.limitSpawnedCountOnARow, -1);
    EXPECT_EQ(record.lastSpawnAngle, BlockAngle::ANGLE_0);
}

TEST(BlockSetting, GetBlockByIdFallsBackToTheFirstShape) {
    NewBlockSetting setting;
    EXPECT_EQ(setting.GetBlockById(1), nullptr);
    // Id 3 is left out and id 4 sits third, so a lookup by position would wrongly answer 3 with
    // shape 4.
    for (int id : {1, 2, 4}) setting.blocks.push_back(NewBlockData{.id = id});

    EXPECT_EQ(setting.GetBlockById(4)->id, 4);
    // Comparing addresses shows that a miss returns the first entry of the list itself. A caller
    // must compare the id to notice a miss; null is the answer for the empty catalogue above.
    for (int missing : {0, 3, 999, -1})
        EXPECT_EQ(setting.GetBlockById(missing), &setting.blocks[0]) << missing;
}

TEST(GridElementTypeSetting, GetDataByTypeFallsBackToTheSecondEntry) {
    GridElementTypeSetting colours;
    for (auto type : {GridElementType::Gray, GridElementType::Blue, GridElementType::Yellow})
        colours.elements.push_back({type, nullptr});
    EXPECT_EQ(colours.GetBlockTypeCount(), 2);

    // The fallback is the entry at index 1, Blue here, not the one at index 0. A value outside the
    // enumeration is treated like a missing colour.
    const std::pair<GridElementType, size_t> cases[] = {
        {GridElementType::Gray, 0},
        {GridElementType::Yellow, 2},
        {GridElementType::Orange, 1},  // a colour this set does not have
        {GridElementType(-1), 1},
    };
    for (auto [type, index] : cases)
        EXPECT_EQ(&colours.GetDataByType(type), &colours.elements[index]) << int(type);
}

BlockSpawnData TwoAngleRecord(bool differentAngleEachTurn) {
    BlockSpawnData data;
    data.availableAngles = {BlockAngle::ANGLE_0, BlockAngle::ANGLE_90};
    data.differentAngleEachTurn = differentAngleEachTurn;
    data.lastSpawnAngle = BlockAngle::ANGLE_0;
    return data;
}

TEST(BlockSpawnData, DifferentAngleEachTurnAvoidsTheLastAngle) {
    Random random(42);
    const int draws = 4000;
    // The record is const here, so lastSpawnAngle stays ANGLE_0 and each draw is compared with the
    // same angle.
    auto countLast = [&](const BlockSpawnData& data) {
        int same = 0;
        for (int i = 0; i < draws; ++i) same += data.GetRandomAngle(random) == data.lastSpawnAngle;
        return same;
    };
    // Eleven repeats in a row have odds of 1 in 2048, so a handful at most.
    EXPECT_LE(countLast(TwoAngleRecord(true)), 12);
    // With 4000 draws about 2000 repeats are expected, with a standard deviation near 32. The
    // bounds of 1800 and 2200 are over six deviations away.
    const int plain = countLast(TwoAngleRecord(false));
    EXPECT_GT(plain, draws * 45 / 100);
    EXPECT_LT(plain, draws * 55 / 100);
}

TEST(BlockSpawnData, AngleDrawStopsAfterElevenDraws) {
    // The only angle is also the last one, so redrawing can never succeed. With the flag set the
    // draw gives up after eleven tries and returns the repeat; without it one draw is enough.
    const std::pair<bool, int> cases[] = {{true, 11}, {false, 1}};
    for (auto [differentAngleEachTurn, expectedDraws] : cases) {
        BlockSpawnData data;
        data.availableAngles = {BlockAngle::ANGLE_180};
        data.differentAngleEachTurn = differentAngleEachTurn;
        data.lastSpawnAngle = BlockAngle::ANGLE_180;
        // Two generators with the same seed: reference makes the expected number of draws by hand,
        // and equal next values show that GetRandomAngle used just as many.
        Random used(9), reference(9);
        EXPECT_EQ(data.GetRandomAngle(used), BlockAngle::ANGLE_180);
        for (int i = 0; i < expectedDraws; ++i) reference.Range(0, 1);
        EXPECT_EQ(used.NextU64(), reference.NextU64())
            << "draws with differentAngleEachTurn " << differentAngleEachTurn;
    }
}

TEST(BlockSpawnData, CoordinatesAreLookedUpByPositionWithTheFirstAsFallback) {
    BlockSpawnData data;
    data.availableAngles = {BlockAngle::ANGLE_90, BlockAngle::ANGLE_0};
    // The entries' own angle fields disagree with availableAngles on purpose: position decides.
    data.childrenCoordinatesByAngleList = {{BlockAngle::ANGLE_0, {{0, 0}, {0, -1}}},
                                           {BlockAngle::ANGLE_90, {{0, 0}, {1, 0}}}};
    // ANGLE_90 is first in availableAngles, so it gets the first list although that list is marked
    // ANGLE_0. ANGLE_180 is not available and gets the first list too; a record without lists
    // gives an empty one.
    EXPECT_EQ(data.GetChildrenCoordinatesByAngle(BlockAngle::ANGLE_90), (Coords{{0, 0}, {0, -1}}));
    EXPECT_EQ(data.GetChildrenCoordinatesByAngle(BlockAngle::ANGLE_0), (Coords{{0, 0}, {1, 0}}));
    EXPECT_EQ(data.GetChildrenCoordinatesByAngle(BlockAngle::ANGLE_180), (Coords{{0, 0}, {0, -1}}));
    EXPECT_TRUE(BlockSpawnData{}.GetChildrenCoordinatesByAngle(BlockAngle::ANGLE_0).empty());
}

TEST(BlockUtils, CalculateRectIsPositionedAtTheBoxCentre) {
    // The rectangle spans the points, not the cells around them: x from 2.5 to 4.5 gives centre
    // 3.5 and width 2, and equal y values give height 0.
    const Vector2 row[] = {{2.5f, 5.5f}, {4.5f, 5.5f}, {3.5f, 5.5f}};
    EXPECT_EQ(BlockUtils::CalculateRect(row), (Rect{3.5f, 5.5f, 2, 0}));
    const Vector2 corner[] = {{0, 4}, {2, 0}};
    EXPECT_EQ(BlockUtils::CalculateRect(corner), (Rect{1, 2, 2, 4}));
    EXPECT_EQ(BlockUtils::CalculateRect(std::span<const Vector2>()), Rect{});
}

TEST(BlockCatalogue, ShippedFileHoldsEveryShapeTheSpawnDataNames) {
    const auto setting = LoadBlockSetting(ReadShippedCatalogue());
    ASSERT_TRUE(setting);
    ASSERT_GE(int(setting->blocks.size()), MIN_CATALOGUE_SHAPES);
    for (size_t i = 0; i < setting->blocks.size(); ++i) {
        const NewBlockData& block = setting->blocks[i];
        // A skipped shape leaves a gap in the ids: without shape 5, index 4 would hold id 6.
        EXPECT_EQ(block.id, int(i + 1)) << "no shape of the file may be skipped";
        ASSERT_EQ(block.childrenCoordinateByAngleList.size(), block.availableAngles.size()) << block.name;
        for (const auto& byAngle : block.childrenCoordinateByAngleList) {
            EXPECT_EQ(byAngle.childrenCoordinate.front(), (GridCoordinate{0, 0})) << block.name;
            EXPECT_LE(int(byAngle.childrenCoordinate.size()), MAX_BLOCK_SQUARES) << block.name;
        }
        EXPECT_EQ(block.pieceTemplate.name, "Block " + std::to_string(block.id));
    }
    // The default best-fit list: helpers that clear lines, never the single square, which
    // would otherwise win every tie on square count.
    for (int id : {3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 19}) {
        const NewBlockData* block = setting->GetBlockById(id);
        // GetBlockById answers a missing id with the first shape, so the id has to be checked
        // before the size means anything.
        EXPECT_EQ(block->id, id);
        EXPECT_GE(block->squares.size(), 2u) << id;
    }
}

// Twenty valid shapes, so that one bad shape still leaves enough.
Json TwentyShapes() {
    Json blocks = Json::array();
    for (int i = 0; i < 20; ++i) {
        Json squares = Json::array();
        // Straight lines of one to five squares in turn. The shape at index 4, which the tests
        // below alter, has five, so per-angle lists that match it must have five as well.
        for (int x = 0; x <= i % 5; ++x) squares.push_back({x, 0});
        blocks.push_back({{"name", "shape" + std::to_string(i + 1)},
                          {"squares", squares},
                          {"angles", {0, 90}},
                          {"differentAngleEachTurn", i % 2 == 0}});
    }
    return {{"blocks", blocks}};
}

TEST(BlockCatalogue, InvalidShapeIsSkippedAndTheOtherIdsKeepTheirMeaning) {
    struct Case {
        const char* what;
        std::function<void(Json&)> spoil;
        const char* logged;
    };
    // Each entry spoils shape 5 in one way and names a piece of the expected message. The width
    // case has three squares but spans eleven columns, from -5 to 5.
    const Case cases[] = {
        {"no angles", [](Json& s) { s["angles"] = Json::array(); }, "no angles"},
        {"eleven squares",
         [](Json& s) {
             s["squares"] =
                 Json::parse("[[0,0],[1,0],[2,0],[3,0],[4,0],[5,0],[6,0],[7,0],[8,0],[0,1],[1,1]]");
         },
         "11 squares"},
        {"first square off the anchor", [](Json& s) { s["squares"] = Json::parse("[[1,0],[0,0]]"); },
         "not (0, 0)"},
        {"square listed twice", [](Json& s) { s["squares"] = Json::parse("[[0,0],[1,0],[1,0]]"); }, "twice"},
        {"angle of 45 degrees", [](Json& s) { s["angles"] = Json::parse("[0,45]"); }, "other than 0, 90"},
        {"squares not pairs", [](Json& s) { s["squares"] = Json::parse("[[0,0],[1]]"); }, "[x, y] pairs"},
        {"fraction in a square", [](Json& s) { s["squares"] = Json::parse("[[0,0],[0.5,0]]"); },
         "[x, y] pairs"},
        {"wider than the board", [](Json& s) { s["squares"] = Json::parse("[[0,0],[-5,0],[5,0]]"); },
         "larger than"},
        {"per-angle list off the rotation rule",
         [](Json& s) {
             // The first list is right. The second goes up, as for 270 degrees, while 90 degrees
             // turns (1, 0) into (0, -1), so the message must name ANGLE_90.
             s["squaresByAngle"] =
                 Json::parse("[[[0,0],[1,0],[2,0],[3,0],[4,0]], [[0,0],[0,1],[0,2],[0,3],[0,4]]]");
         },
         "ANGLE_90 do not match"},
        {"per-angle lists short of the angles",
         [](Json& s) { s["squaresByAngle"] = Json::parse("[[[0,0],[1,0]]]"); }, "do not match its angles"},
        {"not an object", [](Json& s) { s = "line"; }, "not an object"},
    };
    for (const Case& c : cases) {
        Json document = TwentyShapes();
        c.spoil(document["blocks"][4]);
        Logger::ScopedCapture log;
        const auto setting = LoadBlockSetting(document.dump());
        ASSERT_TRUE(setting) << c.what;
        EXPECT_EQ(setting->blocks.size(), 19u) << c.what;
        EXPECT_TRUE(log.Contains("shape 5")) << c.what;
        EXPECT_TRUE(log.Contains(c.logged)) << c.what;
        // Id 5 now falls back to the first shape, and id 6 still means shape6: the shapes after
        // the skipped one are not renumbered.
        EXPECT_EQ(setting->GetBlockById(5)->id, 1) << c.what;
        EXPECT_EQ(setting->GetBlockById(6)->name, "shape6") << c.what;
    }
}

TEST(BlockCatalogue, MatchingPerAngleListsAreAccepted) {
    Json document = TwentyShapes();
    // One list per angle, in the order of the shape's angles, 0 and then 90.
    document["blocks"][4]["squaresByAngle"] = Json::parse(
        "[[[0,0],[1,0],[2,0],[3,0],[4,0]], "
        "[[0,0],[0,-1],[0,-2],[0,-3],[0,-4]]]");
    const auto setting = LoadBlockSetting(document.dump());
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->blocks.size(), 20u);
}

TEST(BlockCatalogue, TooFewShapesOrNoCatalogueIsAStartUpError) {
    // Removing the last shape leaves 19 entries, and the one without angles is skipped, so 18
    // valid shapes remain. The minimum counts valid shapes, not entries.
    Json eighteen = TwentyShapes();
    eighteen["blocks"][0]["angles"] = Json::array();
    eighteen["blocks"].erase(eighteen["blocks"].size() - 1);
    const std::pair<std::string, const char*> cases[] = {
        {eighteen.dump(), "18 valid shapes, at least 19"},
        {"{\"blocks\": [", "not a catalogue"},
        {"[]", "not a catalogue"},
        {"{\"shapes\": []}", "not a catalogue"},
        {"", "not a catalogue"},
    };
    for (const auto& [text, logged] : cases) {
        Logger::ScopedCapture log;
        EXPECT_FALSE(LoadBlockSetting(text)) << text;
        EXPECT_TRUE(log.Contains(logged)) << text;
    }
}

}  // namespace
}  // namespace Tolm
