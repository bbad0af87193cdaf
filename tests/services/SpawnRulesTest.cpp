/*
 * Checks how spawn texts become block groups and turn rules, first through the parsers alone and
 * then through RemoteConfigure, which picks between the stored texts and the built-in resources.
 * Numbers build up to id lists, limits and groups, and a roadmap is parsed against groups that
 * were read before it, because its slots name groups and the rules hold the resolved shape ids.
 * Damaged pieces inside a text are skipped, while a wrong root or a text beyond a cap refuses the
 * whole document. The later tests follow that refusal into the fallback, the stored replacement
 * and the log, and end with the shipped data itself.
 */
#include "services/SpawnRules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Logger.h"
#include "services/Consts.h"
#include "services/GlobalData.h"
#include "services/PrefsUtils.h"
#include "services/RemoteConfigure.h"
#include "supply/BlockSetting.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

using Ids = std::vector<int32_t>;

// Returns the whole file as text. A file that can't be opened gives an empty string and no error.
std::string ReadAsset(const std::string& name) {
    std::ifstream in(Testing::SourcePath("assets/" + name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SpawnRules, NumbersInsideTextsAllowBlanksAndOneSignOnly) {
    // The optional keeps "not a number" apart from a parsed 0. Blanks are accepted around the
    // number but not inside it, so " 7 " is 7 and "7 7" is nothing.
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"7", 7},
        {" 7 ", 7},
        {"\t12\r\n", 12},
        {"+7", 7},
        {"-7", -7},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},   // one past the 32-bit range
        {"99999999999", std::nullopt},  // would wrap to a shape id with a narrowing parse
        {"7a", std::nullopt},
        {"7 7", std::nullopt},
        {"3.0", std::nullopt},
        {"0x10", std::nullopt},
        {"+-7", std::nullopt},
        {"++7", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseSpawnNumber(text), expected) << '"' << text << '"';
}

TEST(SpawnRules, IdListKeepsNumbersInOrderAndSkipsEverythingElse) {
    EXPECT_EQ(ParseIdList("3,4,5"), (Ids{3, 4, 5}));
    // One bad part doesn't spoil the list: x, the empty part, the overflowing number and 5junk
    // drop out. What remains is 3, 4, 4, -1, with the repeat and the negative number kept.
    EXPECT_EQ(ParseIdList(" 3 , x,4,,99999999999,4, -1,5junk"), (Ids{3, 4, 4, -1}));
    EXPECT_EQ(ParseIdList(""), Ids{});
}

TEST(SpawnRules, BlockNumberTakesOnlyPartsOfExactlyTwoNumbers) {
    // Splitting at '-' leaves no way to write a negative number: "-3" is an empty part and 3, and
    // "1-2-3" has three parts, so both are dropped. "5-+2" is still a pair, as a plus sign is
    // allowed, and "4-0" keeps its limit of zero.
    const auto limits = ParseSpawnLimits("7-2, 12 - 1 ,8-,-3,1-2-3,x-1,9-99999999999,4-0,5-+2");
    std::vector<std::pair<int, int>> read;
    for (const SpawnCountLimitById& limit : limits) read.push_back({limit.id, limit.spawnCountLimit});
    EXPECT_EQ(read, (std::vector<std::pair<int, int>>{{7, 2}, {12, 1}, {4, 0}, {5, 2}}));
}

TEST(SpawnRules, SpawnLimitIsTheFirstEntryForTheShapeOrNone) {
    SpawnByTurnRule rule;
    // Shape 7 is listed with 2 and later with 5, and the first entry wins. The -1 for an unlisted
    // shape means no limit, which differs from 0, a limit a text can really give.
    rule.spawnCountLimitByIdArray = {{7, 2}, {12, 1}, {7, 5}};
    EXPECT_EQ(rule.GetSpawnLimitById(7), 2);
    EXPECT_EQ(rule.GetSpawnLimitById(12), 1);
    EXPECT_EQ(rule.GetSpawnLimitById(3), -1);
}

TEST(SpawnRules, GroupsReadIdsWithRepeatsAndRejectAnythingButAnArray) {
    const auto groups =
        ParseBlockGroups(R"([{"Id": 2, "BlockIds": "7,3, 7"}, 5, {"Id": 4, "BlockIds": "x,,9"},
                                             {"BlockIds": "1"}, {"Id": "6", "BlockIds": 6}])");
    ASSERT_TRUE(groups);
    // Five entries go in and the bare 5 drops out, so the later indexes are one lower than the
    // positions in the text.
    ASSERT_EQ(groups->size(), 4u) << "entries that are not objects are skipped";
    EXPECT_EQ((*groups)[0].id, 2);
    EXPECT_EQ((*groups)[0].childrenIdArray, (Ids{7, 3, 7}));
    EXPECT_EQ((*groups)[1].childrenIdArray, (Ids{9}));
    EXPECT_EQ((*groups)[2].id, 0) << "a missing id reads as 0";
    EXPECT_EQ((*groups)[3].id, 0) << "an id of the wrong kind reads as 0";
    // BlockIds is a number here and not text, so the group stays in the result with no shapes.
    EXPECT_TRUE((*groups)[3].childrenIdArray.empty());

    // These give no value at all. Valid JSON isn't enough: an object or a plain number at the root
    // is refused as well.
    for (const char* text : {"", "not json", "{\"Id\": 1}", "[{\"Id\": 1,]", "7"})
        EXPECT_FALSE(ParseBlockGroups(text)) << text;
}

// Groups 2 and 5 share shape 7; group 2 lists it twice.
const std::vector<BlockGroup> SHARED_GROUPS = {{2, {7, 3, 7}}, {5, {9, 7}}, {8, {}}};

// What decides is the number of comma-separated parts in the text, not how many groups were found.
// "2,5" reads 7, 3, 7 and then 9, 7, and keeps first occurrences: 7, 3, 9. "2," finds the same
// single group as "2" but loses its second 7.
TEST(SpawnRules, SlotTextsMergeGroupsWithoutRepeatsOnlyForTwoOrMoreParts) {
    const std::pair<const char*, Ids> cases[] = {
        {"2", {7, 3, 7}},                           // one group keeps its repeats: shape 7 twice as likely
        {"2,5", {7, 3, 9}},                         // several groups: each id once, at its first place
        {"5,2", {9, 7, 3}},        {"2,", {7, 3}},  // two parts, even if one is empty
        {" 2 ,x,99", {7, 3}},       // junk and unknown groups are skipped but still split the text
        {"2,99999999999", {7, 3}},  // an overflowing group id names no group
    };
    for (const auto& [text, expected] : cases) {
        const std::string document = std::string(R"({"roadmap": [{"Left": ")") + text + R"("}]})";
        const auto roadmap = ParseSpawnRoadmap(document, SHARED_GROUPS);
        // The size is looked at only if the roadmap has a value, and the index below relies on
        // both being true.
        ASSERT_TRUE(roadmap && roadmap->rules.size() == 1u) << text;
        EXPECT_EQ(roadmap->rules[0].leftBlockIds, expected) << text;
        // The slot's text is kept exactly as written, junk included, although the ids come from
        // its valid parts only.
        EXPECT_EQ(roadmap->rules[0].leftGroupIds, text);
    }
}

TEST(SpawnRules, EmptySlotListsAreLoggedWithTheSlotsText) {
    // Has to exist before the parse, since it collects what is logged during its lifetime.
    Logger::ScopedCapture log;
    const auto roadmap = ParseSpawnRoadmap(
        R"({"roadmap": [{"Left": "99", "Mid": "8", "Right": "2"}, {"Left": "2", "Mid": "2"}]})",
        SHARED_GROUPS);
    ASSERT_TRUE(roadmap);
    // Three ways to end up empty: group 99 doesn't exist, group 8 exists without shapes, and the
    // second rule has no Right at all, which logs an empty text. The rules are kept all the same.
    EXPECT_EQ(log.errors(),
              (std::vector<std::string>{"Left Block empty with group: 99", "Mid Block empty with group: 8",
                                        "Right Block empty with group: "}));
    EXPECT_TRUE(roadmap->rules[0].leftBlockIds.empty());
    EXPECT_TRUE(roadmap->rules[1].rightBlockIds.empty());
}

TEST(SpawnRules, RoadmapReadsRulesInOrderWithMissingNumbersAsZero) {
    // Member names have to match the parser letter for letter, "Interval_spwan_turn" included: its
    // 3 arrives in spawnCountForFit, and the last rule, which lacks it, gets 0.
    const auto roadmap = ParseSpawnRoadmap(R"({"id": 42, "roadmap": [
        {"Start": 1, "End": 10, "Interval_spwan_turn": 3, "Left": "2", "Mid": "5", "Right": "2,5", "BlockNumber": "7-2"},
        "not a rule",
        {"Start": 11, "End": -1, "Repeat": 4, "Left": "2", "Mid": "2", "Right": "2"}]})",
                                           SHARED_GROUPS);
    ASSERT_TRUE(roadmap);
    EXPECT_EQ(roadmap->id, 42);
    ASSERT_EQ(roadmap->rules.size(), 2u);
    const SpawnByTurnRule& first = roadmap->rules[0];
    EXPECT_EQ(first.startTurn, 1);
    EXPECT_EQ(first.endTurn, 10);
    EXPECT_EQ(first.repeatOnTurn, 0);
    EXPECT_EQ(first.spawnCountForFit, 3);
    // Slots 0, 1 and 2 are Left, Mid and Right. The first two name one group and keep its list as
    // it is; the third merges two.
    EXPECT_EQ(first.BlockIdsForSlot(0), (Ids{7, 3, 7}));
    EXPECT_EQ(first.BlockIdsForSlot(1), (Ids{9, 7}));
    EXPECT_EQ(first.BlockIdsForSlot(2), (Ids{7, 3, 9}));
    EXPECT_EQ(first.GetSpawnLimitById(7), 2);
    const SpawnByTurnRule& loop = roadmap->rules[1];
    // A negative end is passed through as read. In the shipped data it marks the rule that sends
    // the game back to the turn in repeatOnTurn.
    EXPECT_EQ(loop.endTurn, -1);
    EXPECT_EQ(loop.repeatOnTurn, 4);
    EXPECT_EQ(loop.spawnCountForFit, 0);
    EXPECT_TRUE(loop.spawnCountLimitByIdArray.empty());

    for (const char* text : {"", "[]", "[{\"Start\": 1}]", "{\"roadmap\": [", "\"roadmap\""})
        EXPECT_FALSE(ParseSpawnRoadmap(text, SHARED_GROUPS)) << text;
}

// "1,2,3,..." with `count` numbers from `first`, or the same number `count` times.
std::string NumberList(int count, int first = 1, bool repeat = false) {
    std::string text;
    // NumberList(3, 5) gives "5,6,7", and with repeat set it gives "5,5,5".
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(repeat ? first : first + i);
    return text;
}

// Group i starts its list at i, so neighbours overlap in all but one id at each end. GroupsText(2,
// 3) has group 1 with "1,2,3" and group 2 with "2,3,4".
std::string GroupsText(int groups, int idsPerGroup) {
    std::string text = "[";
    for (int i = 1; i <= groups; ++i)
        text += (i > 1 ? "," : "") + std::string(R"({"Id":)") + std::to_string(i) + R"(,"BlockIds":")" +
                NumberList(idsPerGroup, i) + R"("})";
    return text + "]";
}

// Rule i covers the single turn i. Mid and Right name group 1, so the groups it is parsed with
// need a group 1, and the left text and the limits are what a case varies.
std::string RoadmapText(int rules, const std::string& left, const std::string& limits = "7-2") {
    std::string text = R"({"id":3,"roadmap":[)";
    for (int i = 1; i <= rules; ++i)
        text += (i > 1 ? "," : "") + std::string(R"({"Start":)") + std::to_string(i) + R"(,"End":)" +
                std::to_string(i) + R"(,"Left":")" + left + R"(","Mid":"1","Right":"1","BlockNumber":")" +
                limits + R"("})";
    return text + "]}";
}

// Spawn texts come from the network: one beyond a cap is refused whole (the caller then uses
// the built-in one); the caps themselves are fine.
TEST(SpawnRules, TextsBeyondTheCapsAreRefusedWithALogLine) {
    const int CAP = int(MAX_SPAWN_TEXT_PARTS);
    // Groups 1 ... 64 of 64 ids each, group i holding i ... i + 63: two of them give 64 + 1 ids.
    const auto groups = ParseBlockGroups(GroupsText(CAP, CAP));
    ASSERT_TRUE(groups);
    // Groups 1 and 2 hold 1 ... 64 and 2 ... 65, so a slot of "1,2" has 65 distinct ids and is
    // refused, while "1,1" stays at 64. Naming group 5 64 times passes too, because repeats are
    // not counted. The limit text of 65 plain numbers holds no valid pair, so its refusal shows
    // that malformed parts count towards the cap.
    const struct {
        const char* what;
        std::string groups;  // empty: the roadmap against `groups`
        std::string roadmap;
        bool refused;
    } cases[] = {
        {"groups at the cap", GroupsText(CAP, CAP), "", false},
        {"one group too many", GroupsText(CAP + 1, 1), "", true},
        {"a group's list one part too long", GroupsText(1, CAP + 1), "", true},
        {"rules at the cap, one group's ids each", "", RoadmapText(CAP, "1"), false},
        {"one rule too many", "", RoadmapText(CAP + 1, "1"), true},
        {"a slot naming one group 64 times", "", RoadmapText(1, NumberList(CAP, 5, true)), false},
        {"a slot text one part too long", "", RoadmapText(1, NumberList(CAP + 1, 5, true)), true},
        {"a slot of 64 distinct ids", "", RoadmapText(1, "1,1"), false},
        {"a slot of 65 distinct ids", "", RoadmapText(1, "1,2"), true},
        {"a limit text one part too long", "", RoadmapText(1, "1", NumberList(CAP + 1)), true},
        {"a roadmap that is not a list", "", R"({"roadmap":"nope"})", true},
        {"a roadmap document without rules", "", R"({"id":4})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew in each pass, so a line logged for one case can't satisfy the next.
        Logger::ScopedCapture log;
        const bool read = c.roadmap.empty() ? ParseBlockGroups(c.groups).has_value()
                                            : ParseSpawnRoadmap(c.roadmap, *groups).has_value();
        EXPECT_EQ(read, !c.refused);
        // Checked in both directions: a refusal must leave this line, and an accepted text must
        // not.
        EXPECT_EQ(log.Contains("Spawn data: "), c.refused) << testing::PrintToString(log.errors());
    }
    const auto repeated = ParseSpawnRoadmap(RoadmapText(1, NumberList(CAP, 5, true)), *groups);
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->rules[0].leftBlockIds.size(), MAX_SLOT_IDS) << "each id once";
}

// RemoteConfigure reads the stored texts, falling back to the built-in resources.
class RemoteSpawnData : public Testing::EngineTest {
protected:
    // JUST_UPGRADE_VERSION is static and changes which texts a fetch uses. Resetting in the
    // destructor as well covers a test that a failed ASSERT ends early.
    RemoteSpawnData() { GlobalData::ResetToDefaults(); }
    ~RemoteSpawnData() override { GlobalData::ResetToDefaults(); }

    RemoteConfigure& Remote() { return *RemoteConfigure::Instance(); }

    // The stored pair is small and easy to tell apart: one group and one rule, while the shipped
    // roadmap has at least two rules.
    static constexpr const char* STORED_GROUPS = R"([{"Id": 1, "BlockIds": "4,5"}])";
    static constexpr const char* STORED_ROADMAP =
        R"({"id": 77, "roadmap": [{"Start": 1, "End": 50, "Left": "1",
        "Mid": "1", "Right": "1"}]})";
};

TEST_F(RemoteSpawnData, FitListAbsentGivesTheDefaultButAnEmptyTextGivesNone) {
    // nullopt stands for a key that isn't stored and "" for one stored empty. The first gives the
    // default list, the second an empty one. One part more than the cap counts as unusable and
    // gives the default list again.
    const std::pair<std::optional<std::string>, Ids> cases[] = {
        {std::nullopt, {3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 19}},
        {"", {}},
        {"7, 8,x,99999999999", {7, 8}},
        {NumberList(int(MAX_SPAWN_TEXT_PARTS) + 1), {3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 19}},
    };
    for (const auto& [stored, expected] : cases) {
        // Clears what the previous case stored, without which the absent case would depend on its
        // place in the list.
        PrefsUtils::DeleteKey(Consts::PREFS_BLOCK_FOR_FIT_STRING);
        if (stored) PrefsUtils::SetString(Consts::PREFS_BLOCK_FOR_FIT_STRING, *stored);
        // No case expects {1}, so a fetch that left the old array alone would fail.
        Remote().canFitBlockIdArray = {1};
        Remote().FetchCanFitBlockIdArray();
        EXPECT_EQ(Remote().canFitBlockIdArray, expected) << stored.value_or("(absent)");
    }
    // Looks at what the last case left behind, so the list beyond the cap has to stay last.
    EXPECT_EQ(PrefsUtils::GetString(Consts::PREFS_BLOCK_FOR_FIT_STRING),
              Consts::PREFS_BLOCK_FOR_FIT_STRING.def)
        << "the list beyond the cap was replaced";
}

TEST_F(RemoteSpawnData, StoredGroupsAndRoadmapAreUsedAsStored) {
    PrefsUtils::SetString(Consts::PREFS_SPAWN_BLOCK_GROUPS, STORED_GROUPS);
    PrefsUtils::SetString(Consts::PREFS_SPAWN_ROADMAP, STORED_ROADMAP);
    Remote().FetchBlockSpawningData();
    ASSERT_EQ(Remote().blockGroups().size(), 1u);
    ASSERT_NE(Remote().GetBlockGroupById(1), nullptr);
    EXPECT_EQ(Remote().GetBlockGroupById(1)->childrenIdArray, (Ids{4, 5}));
    EXPECT_EQ(Remote().GetBlockGroupById(2), nullptr);
    EXPECT_EQ(Remote().spawnRuleId, 77);
    ASSERT_EQ(Remote().spawnRules.size(), 1u);
    // The slot names group 1, and 4, 5 are that group's stored shapes, so the roadmap was resolved
    // against the stored groups.
    EXPECT_EQ(Remote().spawnRules[0].leftBlockIds, (Ids{4, 5}));
}

TEST_F(RemoteSpawnData, EmptyBadOrReplacedTextsFallBackToTheBuiltInOnesAndStoreThem) {
    struct Case {
        const char* what;
        std::string groups, roadmap;
        bool justUpgraded;
    };
    // After an app update even well-formed stored texts give way to the built-in ones. The other
    // cases differ in why the texts are unusable: empty, cut off, wrong root, wrong kind of list,
    // or over a cap.
    const Case cases[] = {
        {"nothing stored", "", "", false},
        {"an app update", STORED_GROUPS, STORED_ROADMAP, true},
        {"not JSON", "[{\"Id\": 1,", "{\"roadmap\": [", false},
        {"roots of the wrong kind", R"({"Id": 1, "BlockIds": "4"})", R"([{"Start": 1, "End": 9}])", false},
        {"a roadmap list of the wrong kind", "", R"({"roadmap":"nope"})", false},
        {"texts beyond the caps", GroupsText(int(MAX_SPAWN_TEXT_PARTS) + 1, 1),
         RoadmapText(int(MAX_SPAWN_TEXT_PARTS) + 1, "1"), false},
    };
    const std::string builtInGroups = ReadAsset("block_group_data.json");
    const std::string builtInRoadmap = ReadAsset("roadmap_data.json");
    for (const Case& c : cases) {
        PrefsUtils::SetString(Consts::PREFS_SPAWN_BLOCK_GROUPS, c.groups);
        PrefsUtils::SetString(Consts::PREFS_SPAWN_ROADMAP, c.roadmap);
        // Set in every pass, since the value from the case before would still be in force.
        GlobalData::JUST_UPGRADE_VERSION = c.justUpgraded;
        Logger::ScopedCapture log;
        Remote().FetchBlockSpawningData();
        // The message is expected only for a text that was there and was found unusable. An empty
        // text and an app update are not held to it.
        if (!c.roadmap.empty() && !c.justUpgraded) {
            EXPECT_TRUE(
                log.Contains("Remote: the text stored under prefs_spawn_roadmap is not a valid document"))
                << c.what;
        }
        EXPECT_EQ(Remote().blockGroups().size(), ParseBlockGroups(builtInGroups)->size()) << c.what;
        // The asset is parsed here against the groups just loaded, as rules can't be resolved
        // without groups.
        EXPECT_EQ(Remote().spawnRules.size(),
                  ParseSpawnRoadmap(builtInRoadmap, Remote().blockGroups())->rules.size())
            << c.what;
        EXPECT_EQ(PrefsUtils::GetString(Consts::PREFS_SPAWN_BLOCK_GROUPS), builtInGroups) << c.what;
        EXPECT_EQ(PrefsUtils::GetString(Consts::PREFS_SPAWN_ROADMAP), builtInRoadmap) << c.what;
    }
    // What was stored is on disk too, so the next start reads the same.
    Restart();
    // The test doesn't call Save itself, so the text can survive the restart only if the fetch
    // saved it.
    EXPECT_EQ(PrefsUtils::GetString(Consts::PREFS_SPAWN_ROADMAP), builtInRoadmap);
}

TEST_F(RemoteSpawnData, NoGroupsAnywhereMeansNoRulesAndNothingStored) {
    // An empty assets directory takes the built-in texts away, which leaves the fetch without a
    // fallback for the groups.
    Testing::TempDir emptyAssets;
    EngineSettings settings;
    settings.assetsDir = emptyAssets.path();
    Boot(settings);
    PrefsUtils::SetString(Consts::PREFS_SPAWN_ROADMAP, STORED_ROADMAP);
    Logger::ScopedCapture log;
    // A marker: it stays 5 only if no roadmap was taken over, whereas the stored one would set 77.
    Remote().spawnRuleId = 5;
    Remote().FetchBlockSpawningData();
    EXPECT_TRUE(Remote().blockGroups().empty());
    EXPECT_TRUE(Remote().spawnRules.empty());
    EXPECT_EQ(Remote().spawnRuleId, 5) << "no roadmap was read";
    // The stored roadmap is well formed, but without groups it is neither used nor replaced.
    EXPECT_EQ(PrefsUtils::GetString(Consts::PREFS_SPAWN_ROADMAP), STORED_ROADMAP);
    EXPECT_TRUE(log.Contains("block_group_data"));
}

// The shipped spawn data: a rule for every turn from 1 up to the loop, every slot dealing real
// catalogue shapes, and the loop sending the game back into the covered turns.
TEST_F(RemoteSpawnData, BuiltInRoadmapCoversEveryTurnFromTheFirstWithCatalogueShapes) {
    Logger::ScopedCapture log;
    Remote().FetchBlockSpawningData();
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();
    const auto& rules = Remote().spawnRules;
    // At least one ordinary rule is needed besides the loop, which has to be the last.
    ASSERT_GE(rules.size(), 2u);
    const SpawnByTurnRule& loop = rules.back();
    ASSERT_LT(loop.endTurn, 0) << "the last rule loops";

    const auto catalogue = LoadBlockSetting(ReadAsset("blocks.json"));
    ASSERT_TRUE(catalogue);
    // Finds the first rule whose range holds the turn. The looping rule can't match, since its
    // negative end lies below every turn from 1 up.
    auto ruleFor = [&](int turn) -> const SpawnByTurnRule* {
        for (const SpawnByTurnRule& rule : rules)
            if (rule.startTurn <= turn && turn <= rule.endTurn) return &rule;
        return nullptr;
    };
    // Covers each turn before the loop begins: with a loop starting at turn 11, that is turns 1 to
    // 10. A gap between two rules fails at the turn it leaves out.
    for (int turn = 1; turn < loop.startTurn; ++turn) {
        const SpawnByTurnRule* rule = ruleFor(turn);
        ASSERT_NE(rule, nullptr) << "turn " << turn;
        for (int slot = 0; slot < 3; ++slot) {
            ASSERT_FALSE(rule->BlockIdsForSlot(slot).empty()) << "turn " << turn << " slot " << slot;
            // Comparing the returned shape's id shows that the catalogue holds this very shape.
            for (int id : rule->BlockIdsForSlot(slot)) EXPECT_EQ(catalogue->GetBlockById(id)->id, id) << id;
        }
    }
    // The turn the loop goes back to needs a rule of its own, and it has to lie before the loop's
    // start, or the game would not return to the covered turns.
    EXPECT_NE(ruleFor(loop.repeatOnTurn), nullptr);
    EXPECT_LT(loop.repeatOnTurn, loop.startTurn);
    EXPECT_GT(ruleFor(1)->spawnCountForFit, 0) << "best-fit help from the start";
}

}  // namespace
}  // namespace Tolm
